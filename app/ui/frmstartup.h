#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// The splash window of the start-up: borderless, blue, with the program's name in large type
// sized to the screen and a notice line below it. It takes no input.
class frmStartup : public QWidget {
    Q_OBJECT
public:
    explicit frmStartup(QWidget* parent = nullptr);

    // Sizes and shows the window.
    void ShowSplash();
    // The point size the banner got after fitting it to the screen.
    double bannerPointSize() const { return m_bannerSize; }
    double noticePointSize() const { return m_noticeSize; }
    QWidget* picStartup() const { return m_pic; }

    static QString bannerText();
    static QString noticeText();

    // The system's window background colour, read once when the splash is shown.
    static QColor WinBackColor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Fits the banner into fraction of the screen width; returns the height factor applied.
    void FitBannerText(const QString& text, double fontSize, double screenFraction);
    void paintPicture();

    QWidget* m_pic;
    double m_bannerSize = 70.0;
    double m_noticeSize = 15.0;
    int m_baseHeight = 153;
};
