// The program's dialog runner (DialogServices().Exec) answered by a test for
// as long as the answer object lives: the dialogs the code under test runs
// modally are handed to the test's function instead of being shown.
#pragma once

#include "playback/dialogs/dialogservices.h"

#include <QDialog>

#include <functional>
#include <utility>

namespace qvtest {

class TExecAnswer {
public:
    explicit TExecAnswer(std::function<int(QDialog&)> answer) : FSaved(qv::DialogServices().Exec) {
        qv::DialogServices().Exec = std::move(answer);
    }
    ~TExecAnswer() { qv::DialogServices().Exec = FSaved; }
    TExecAnswer(const TExecAnswer&) = delete;
    TExecAnswer& operator=(const TExecAnswer&) = delete;

private:
    std::function<int(QDialog&)> FSaved;
};

} // namespace qvtest
