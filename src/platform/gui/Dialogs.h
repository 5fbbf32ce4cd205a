#pragma once

#include "platform/MessageBox.h"

#include <QString>
#include <optional>

class QWidget;

// QMessageBox with an OK button only and no icon, modal.
class QtMessageBox final : public MessageBox
{
public:
    void show(const QString& text, const QString& caption) override;
};

// QApplication::beep: the window system's bell.
class QtBeeper final : public Beeper
{
public:
    void beep() override;
};

// The file-open dialog of the editor's Browse command.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    // Returns the chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                                   const QStringList& filters) = 0;
};

class QtFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                           const QStringList& filters) override;
};
