#include "ui/OutputFolderChoice.h"

#include "engine/BurnInEngine.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileDialog>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder in use ("" for beside each source), and the one chosen last.
const QString inUseKey = u"outputFolder"_s;
const QString lastKey = u"lastOutputFolder"_s;

enum Item { besideEachSource, lastFolder, chooseOther };

QString desktopFolderDialog(QWidget* parent, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, u"Choose Output Folder"_s, startFolder);
}

std::optional<QString> storedFolder(const QString& key)
{
    const std::optional<QString> stored = Settings::value(key);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

} // namespace

OutputFolderChoice::OutputFolderChoice(BurnInEngine* engine, QWidget* parent)
    : QComboBox(parent)
    , m_engine(engine)
    , m_folderDialog(desktopFolderDialog)
    , m_lastFolder(storedFolder(lastKey))
{
    setObjectName(u"outputFolderChoice"_s);
    setAccessibleName(u"Output folder"_s);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_engine->setOutputFolder(storedFolder(inUseKey));
    if (m_engine->outputFolder())
        m_lastFolder = m_engine->outputFolder();
    fill();
    connect(this, &QComboBox::activated, this, &OutputFolderChoice::activate);
}

void OutputFolderChoice::fill()
{
    const QSignalBlocker blocker(this);
    clear();
    addItem(u"Beside each source"_s, besideEachSource);
    if (m_lastFolder)
        addItem(QDir::toNativeSeparators(*m_lastFolder), lastFolder);
    addItem(u"Choose Folder…"_s, chooseOther);
    setCurrentIndex(m_engine->outputFolder() ? 1 : 0);
}

void OutputFolderChoice::activate(int index)
{
    switch (itemData(index).toInt()) {
    case besideEachSource:
        chooseBesideEachSource();
        break;
    case lastFolder:
        apply(m_lastFolder);
        break;
    default:
        chooseFolder();
        break;
    }
}

void OutputFolderChoice::chooseFolder()
{
    const QString start = m_lastFolder.value_or(QDir::homePath());
    const QString chosen = m_folderDialog(window(), start);
    if (chosen.isEmpty()) {
        // Cancelled: the choice stays as it was.
        fill();
        return;
    }
    m_lastFolder = QDir::cleanPath(chosen);
    Settings::setValue(lastKey, *m_lastFolder);
    apply(m_lastFolder);
}

void OutputFolderChoice::chooseBesideEachSource()
{
    apply(std::nullopt);
}

void OutputFolderChoice::apply(const std::optional<QString>& folder)
{
    m_engine->setOutputFolder(folder);
    Settings::setValue(inUseKey, folder.value_or(QString()));
    fill();
}
