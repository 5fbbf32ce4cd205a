#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class ScreenInfo;
class HelpSystem;

// The About box: the program's name, version, copyright and where to get support.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(HelpSystem& help, QWidget* parent = nullptr);

    QLabel* lblApp() const { return m_lblApp; }
    QPushButton* butClose() const { return m_butClose; }

    // The outer size (border and title bar included) and position the last layout gave, in twips.
    double outerLeftTwips() const { return m_outerLeft; }
    double outerTopTwips() const { return m_outerTop; }
    double outerWidthTwips() const { return m_outerWidth; }
    double outerHeightTwips() const { return m_outerHeight; }
    // The label's size from its text, in twips.
    double labelWidthTwips() const { return m_labelWidth; }
    double labelHeightTwips() const { return m_labelHeight; }

    // Puts text into lblApp and sizes the label to it: the widest line, and every line including the empty one
    // after a final line break.
    void setAboutText(const QString& text);
    // Sizes and places the window and its controls from the label's size (outer size in twips) on a screen.
    void layOut(const ScreenInfo& screen);

    // True once the box has been closed: it is deleted as soon as control returns to the event loop.
    bool isDiscarded() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyGeometry();

    HelpSystem& m_help;
    QLabel* m_lblApp = nullptr;
    QPushButton* m_butClose = nullptr;
    double m_labelWidth = 0;
    double m_labelHeight = 0;
    double m_outerLeft = 0;
    double m_outerTop = 0;
    double m_outerWidth = 0;
    double m_outerHeight = 0;
    QMargins m_appliedMargins;
    bool m_discarded = false;
};

// Creates the About box on first use and forgets it when the box is discarded (its Close button or the title
// bar's close button delete it).
class AboutOwner
{
public:
    AboutOwner(const ScreenInfo& screen, HelpSystem& help);
    ~AboutOwner();

    // The About command: fill, lay out and show the box; a box already open is laid out and shown again.
    void showAbout();
    // The box, created hidden when it does not exist.
    frmAbout* window();
    bool exists() const;

    // The About text: ten lines, each ending with CR LF.
    static QString aboutText();

private:
    const ScreenInfo& m_screen;
    HelpSystem& m_help;
    QPointer<frmAbout> m_window;
};
