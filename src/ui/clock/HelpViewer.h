#pragma once

#include "data/HelpFile.h"
#include "platform/gui/HelpSystem.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QListWidget;
class QTextBrowser;
#include <QFrame>
class QUrl;

// The program's help system: a window that shows TWell.hlp's contents topic or one topic by number, with the
// list of all topics beside it, and a small pop-up for the context help of a control. The file is read each
// time something is shown, so an edited or replaced help file shows at once. A missing or damaged file is
// said in the window (naming the file and the reason) instead of a topic.
class HelpViewer : public QWidget, public HelpSystem
{
    Q_OBJECT
public:
    explicit HelpViewer(QString helpFilePath);
    ~HelpViewer() override;

    void setHelpFilePath(const QString& path);
    QString helpFilePath() const { return m_path; }

    void InitHelp(QWidget* owner) override;
    void QuitHelp() override;
    void showContents() override;
    void showTopic(int topic) override;
    void showPopup(int topic, const QPoint& globalPos) override;

    QWidget* owner() const { return m_owner; }
    // What the window shows: 0 for the contents topic, the topic's number, nothing while it shows a
    // file problem.
    std::optional<int> currentTopic() const { return m_current; }
    // The text shown in the window (plain text of the rendered page).
    QString shownText() const;
    // The pop-up while it is open, else null.
    QFrame* popup() const { return m_popup; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildContents();
    // Where the window comes up when it is not on the screen: centred the first time, then where the user
    // left it (a window manager would otherwise place it anew each time).
    void placeBeforeShowing();
    void showPage(std::optional<int> topic, const QString& note);
    void openLink(const QUrl& url);
    void selectInList(int topic);
    std::optional<HelpFile> readFile(QString* error) const;

    QString m_path;
    QPointer<QWidget> m_owner;
    QListWidget* m_list = nullptr;
    QTextBrowser* m_text = nullptr;
    QPointer<QFrame> m_popup;
    std::optional<int> m_current;
    bool m_filling = false;
    std::optional<QPoint> m_lastPlace;
};
