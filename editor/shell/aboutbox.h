// The about box: the program's picture About.bmp in a borderless window of
// the splash window's outline, the version in the interface language, the
// credits paged by two arrow buttons, and the maker's links. Any click on
// the box (not on its buttons or links) or any key closes it.
#pragma once

#include <QDialog>
#include <QImage>
#include <QUrl>

#include <functional>
#include <string>

class QLabel;
class QToolButton;

namespace qv {

class TECScrollText;

inline constexpr const char* ProgramVersion = "7.853";

// "Version 7.853", in Russian for "RUS", in Ukrainian for "UKR".
std::string AboutVersionText(const std::string& languageCode);

class TFAboutModule : public QDialog {
public:
    static constexpr int DesignWidth = 577;
    static constexpr int DesignHeight = 484;

    // `pictureFile` is read when it exists (a damaged file shows the
    // background); the box takes the picture's size.
    TFAboutModule(const std::string& pictureFile, const std::string& languageCode, QWidget* parent = nullptr);

    const QImage& Picture() const { return FPicture; }
    // Pages the credits: up only from an offset of 12 on, down only while
    // a page is left below.
    void PageUp();
    void PageDown();
    int PageStep() const;

    QLabel* LVersion = nullptr;
    TECScrollText* STDevelopers = nullptr;
    QToolButton* CBDevelopersUp = nullptr;
    QToolButton* CBDevelopersDown = nullptr;
    QLabel* LMail1 = nullptr;   // the maker's web page (hidden without an address)
    QLabel* LMail2 = nullptr;   // the maker's mail address (hidden: no mail link opens)
    // A clicked link's address goes here after the box closed.
    std::function<void(const QUrl& url)> OpenUrl;
    void SetWebAddress(const std::string& address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QImage FPicture;
};

} // namespace qv
