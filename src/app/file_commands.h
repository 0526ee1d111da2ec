#pragma once

#include <QString>

class QWidget;

namespace folia {

class Prompts;
struct SharedState;

// What the file commands need from the main window's tree and list.
class FileCommandsHost {
public:
    virtual ~FileCommandsHost() = default;
    // Empties the tree and the list, clears the group and count captions and the preview.
    virtual void clearOrganizer() = 0;
    virtual void LoadGroups() = 0;
    virtual int treeNodeCount() const = 0;
    virtual void SelectGroupNode(int index) = 0;
    virtual int listRowCount() const = 0;
    virtual void SelectDocumentItem(int index) = 0;
    // Enables or disables a toolbar button (by key) or a menu entry (by name).
    virtual void setCommandEnabled(const QString& name, bool enabled) = 0;
};

// The file commands of "Archivo" and "Herramientas": new, open, backup, repair.
class FileCommands {
public:
    static inline const QString kFilter = QStringLiteral("Quillbox Files(*.qbx)|*.qbx|");

    FileCommands(SharedState& state, Prompts& prompts, FileCommandsHost& host, QWidget* owner)
        : state_(state), prompts_(prompts), host_(host), owner_(owner) {}

    // The chosen path, or the empty text when the dialog was cancelled.
    QString ShowFileDialog(bool openMode, const QString& title, const QString& filter);

    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuBackup_Click();
    void mnuCompact_Click();

    // Start-up and open share this: asks for the access password when the file
    // has one and fills the tree when the file is usable. False when the file's
    // password could not even be read (not one of our files after all).
    bool unlockAndLoad(bool* passwordReadable = nullptr);

private:
    void refreshFileCommands();

    SharedState& state_;
    Prompts& prompts_;
    FileCommandsHost& host_;
    QWidget* owner_;
};

}  // namespace folia
