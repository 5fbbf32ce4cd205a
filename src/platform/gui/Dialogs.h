#pragma once

#include "data/MessageBox.h"
#include "platform/gui/PostedMessageBoxes.h"

#include <QSortFilterProxyModel>
#include <QString>
#include <optional>

class QFileDialog;
class QFileInfo;
class QWidget;

// QMessageBox with an OK button only and no icon: modal with show, waited for by nobody with post.
// The text is shown as plain text, never as markup, with each line shortened as shortenedForBox does and
// broken every 100 characters, of at most 40 lines of the text (the first ones and the last).
class QtMessageBox final : public MessageBox
{
public:
    void show(const QString& text, const QString& caption) override;
    void post(const QString& text, const QString& caption) override { m_posted.post(shownText(text), caption); }
    void postFor(const QString& key, const QString& text, const QString& caption) override
    {
        m_posted.postFor(key, shownText(text), caption);
    }
    bool isPosted(const QString& key) const override { return m_posted.isPosted(key); }
    void withdraw(const QString& key) override { m_posted.withdraw(key); }
    // What the box shows of text.
    static QString shownText(const QString& text);

private:
    PostedMessageBoxes m_posted;
};

// The file-open dialog of the editor's Browse command.
class FileDialog
{
public:
    // The name filter entry that stands for the programs the user may run, where programs have no extension
    // that a pattern could pick out (Linux): while it is selected, a dialog lists the executable files and
    // the folders to walk into. Its pattern matches every name; the dialog does the picking.
    static QString programsFilter() { return QStringLiteral("Applications (*)"); }

    virtual ~FileDialog() = default;
    // Returns the chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                                   const QStringList& filters) = 0;
};

// The rows of a QFileSystemModel that the programs entry lists: folders, and files the user may execute
// (a link counts as what it leads to). Inactive, it lets every row through.
class ProgramFileFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProgramFileFilter(QObject* parent = nullptr);

    static bool accepts(const QFileInfo& info);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The file system model's own order (folders first) stands: sorting is passed on to it.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_active = true;
};

class QtFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                           const QStringList& filters) override;

    // Sets up dialog for opening one file with the given filter entries, the first one selected. With the
    // programs entry among them, the dialog's own file list is used (a platform dialog would ignore the
    // picking of programs) and ProgramFileFilter acts while that entry is selected.
    static void prepare(QFileDialog& dialog, const QStringList& filters);
};
