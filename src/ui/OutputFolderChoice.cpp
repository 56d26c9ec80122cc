/*
 * Lets the user pick the output folder and keeps three places in step: the engine, which holds the
 * folder in use, the settings, and m_lastFolder, which the menu offers again. Stored values are
 * read once in the constructor; later choices go through apply(). The menu is filled from the
 * engine's state each time it opens, so its check marks need no updating in between.
 */
#include "ui/OutputFolderChoice.h"

#include "engine/BurnInEngine.h"
#include "engine/ProxyJob.h"
#include "platform/Settings.h"

#include <QActionGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder in use ("" for beside each source), and the one chosen last.
const QString inUseKey = u"outputFolder"_s;
const QString lastKey = u"lastOutputFolder"_s;

QString desktopFolderDialog(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, u"Choose Output Folder"_s, startFolder);
}

// An empty stored text counts as no folder, the same as a key never written.
std::optional<QString> storedFolder(const QString& key)
{
    const std::optional<QString> stored = Settings::value(key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

} // namespace

OutputFolderChoice::OutputFolderChoice(BurnInEngine* engine, QWidget* parent)
    : PlainButton(u"Change…"_s, parent)
    , m_engine(engine)
    , m_menu(new QMenu(this))
    , m_folderDialog(desktopFolderDialog)
    , m_lastFolder(storedFolder(lastKey))
{
    setObjectName(u"outputFolderChoice"_s);
    setAccessibleName(u"Change output folder"_s);
    setColorRole(ColorRole::accent);
    m_menu->setObjectName(u"outputFolderMenu"_s);
    m_engine->setOutputFolder(storedFolder(inUseKey));
    // A folder in use takes precedence over the one stored as chosen last, so the menu's second
    // entry is the one that is checked.
    if (m_engine->outputFolder())
        m_lastFolder = m_engine->outputFolder();
    connect(this, &QAbstractButton::clicked, this, [this] {
        fillMenu(m_menu);
        m_menu->popup(mapToGlobal(rect().bottomLeft()));
    });
}

void OutputFolderChoice::fillMenu(QMenu* menu)
{
    menu->clear();
    // The group makes the checkable entries exclusive: checking one unchecks the other.
    auto* group = new QActionGroup(menu);
    QAction* beside = menu->addAction(u"&Beside Each Source"_s, this, &OutputFolderChoice::chooseBesideEachSource);
    beside->setCheckable(true);
    beside->setChecked(!m_engine->outputFolder());
    group->addAction(beside);
    if (m_lastFolder) {
        QAction* last = menu->addAction(QDir::toNativeSeparators(*m_lastFolder), this,
                                          [this] { apply(m_lastFolder); });
        last->setCheckable(true);
        last->setChecked(m_engine->outputFolder().has_value());
        group->addAction(last);
    }
    menu->addSeparator();
    menu->addAction(u"&Choose Folder…"_s, this, &OutputFolderChoice::chooseFolder);
}

void OutputFolderChoice::chooseFolder()
{
    const QString chosen = m_folderDialog(window(), dialogStartFolder());
    // Cancelled: the choice stays as it was.
    if (chosen.isEmpty())
        return;
    // A link the user chose is taken as the folder it names: inside it, nothing is reached through a link.
    const QString canonical = QFileInfo(chosen).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist; the path as chosen is kept
    // then.
    m_lastFolder = QDir::cleanPath(canonical.isEmpty() ? chosen : canonical);
    // Stored under its own key, so the folder is still offered after a switch to beside each
    // source.
    Settings::setValue(lastKey, *m_lastFolder);
    apply(m_lastFolder);
}

QString OutputFolderChoice::dialogStartFolder() const
{
    if (m_engine->outputFolder())
        return *m_engine->outputFolder();
    // The proxies of the files just added most likely belong near them.
    if (!m_engine->jobs().isEmpty())
        return QFileInfo(m_engine->jobs().last().sourcePath).absolutePath();
    return m_lastFolder.value_or(QDir::homePath());
}

void OutputFolderChoice::chooseBesideEachSource()
{
    apply(std::nullopt);
}

// No folder is stored as an empty text, which storedFolder() turns back into no folder at the next
// launch.
void OutputFolderChoice::apply(const std::optional<QString>& folder)
{
    m_engine->setOutputFolder(folder);
    Settings::setValue(inUseKey, folder.value_or(QString()));
}
