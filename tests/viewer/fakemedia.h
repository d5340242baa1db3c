// A media player for the viewer's tests: it only remembers what it was told.
#pragma once

#include "viewer/viewermodule.h"

namespace qvtest {

// Open and playing are two independent flags: Play does not need Open, and Close does not stop. No
// file is touched, so any name can be set and opened.
class TFakeMedia final : public qv::TQVViewerMedia {
public:
    void SetFileName(const QString& fileName) override { FFileName = fileName; }
    QString FileName() const override { return FFileName; }
    bool IsOpen() const override { return FOpen; }
    void Open() override { FOpen = true; }
    void Close() override { FOpen = false; }
    bool Playing() const override { return FPlaying; }
    void Play() override { FPlaying = true; }
    void Stop() override { FPlaying = false; }
    void Previous() override {}
    void Next() override {}
    // A fixed size that is not empty, whatever the file name and even while closed.
    QSize DisplaySize() const override { return {320, 240}; }
    void SetDisplayRect(const QRect&) override {}

private:
    QString FFileName;
    bool FOpen = false;
    bool FPlaying = false;
};

} // namespace qvtest
