#pragma once

#include "ui/PlainButton.h"

#include <functional>
#include <optional>

class BurnInEngine;
class QMenu;

// Where the window's runs put their proxies, chosen beside "Exporting to:":
// a small "Change…" button whose menu offers "Beside Each Source" (the
// default, always first), the folder chosen last, and "Choose Folder…", which
// asks the desktop's folder dialog, opened where the proxies most likely
// go (see dialogStartFolder). The choice is remembered for the next
// launch and handed to the engine.
class OutputFolderChoice : public PlainButton {
    Q_OBJECT

public:
    // Asks for a folder; empty when the user cancelled.
    using FolderDialog = std::function<QString(QWidget* parent, const QString& startFolder)>;

    explicit OutputFolderChoice(BurnInEngine* engine, QWidget* parent = nullptr);

    // The desktop's own dialog unless a test stands in for it.
    void setFolderDialog(FolderDialog dialog) { m_folderDialog = std::move(dialog); }
    // The choices, with the one in use checked.
    QMenu* menu() const { return m_menu; }
    // Puts the choices into menu (the button's own, or the File menu's), in place of what it held.
    void fillMenu(QMenu* menu);

    // Asks for a folder and, unless cancelled, sends the proxies there.
    void chooseFolder();
    // Back to burnin_proxies beside each source.
    void chooseBesideEachSource();

private:
    void apply(const std::optional<QString>& folder);
    // The folder in use, else that of the file queued last, else the one chosen last.
    QString dialogStartFolder() const;

    BurnInEngine* m_engine;
    QMenu* m_menu;
    FolderDialog m_folderDialog;
    // The folder last chosen, also while "Beside Each Source" is in use.
    std::optional<QString> m_lastFolder;
};
