#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

void QtMessageBox::show(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

ProgramFileFilter::ProgramFileFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ProgramFileFilter::sort(int column, Qt::SortOrder order)
{
    if (sourceModel())
        sourceModel()->sort(column, order);
}

bool ProgramFileFilter::accepts(const QFileInfo& info)
{
    if (info.isDir())
        return true;
    return info.isFile() && info.isExecutable();
}

void ProgramFileFilter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    invalidateFilter();
}

bool ProgramFileFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!m_active)
        return true;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files)
        return true;
    return accepts(files->fileInfo(files->index(sourceRow, 0, sourceParent)));
}

void QtFileDialog::prepare(QFileDialog& dialog, const QStringList& filters)
{
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString programs = programsFilter();
    if (filters.contains(programs)) {
        // Only Qt's own dialog takes a filter model; a platform dialog would list every file under the
        // programs entry. The patterns behind the entries say nothing here, so only their names are shown.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        auto* filter = new ProgramFileFilter(&dialog);
        dialog.setProxyModel(filter);
        // Qt names the selected entry as the list shows it, which is without its patterns here.
        const QString shown = programs.left(programs.indexOf(QLatin1String(" (")));
        QObject::connect(&dialog, &QFileDialog::filterSelected, filter, [filter, &dialog, programs, shown] {
            const QString selected = dialog.selectedNameFilter();
            filter->setActive(selected == programs || selected == shown);
        });
        filter->setActive(filters.first() == programs);
    }
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
}

std::optional<QString> QtFileDialog::getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                                     const QStringList& filters)
{
    QFileDialog dialog(parent, title, folder);
    prepare(dialog, filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}
