/*
 * Stores each flag before announcing it, so a slot that reads the getter sees the new value and
 * setting it again ends there.
 */
#include "ui/HelpState.h"

void HelpState::setShowHelp(bool value)
{
    if (m_showHelp == value)
        return;
    m_showHelp = value;
    emit showHelpChanged(value);
}

void HelpState::setShowAbout(bool value)
{
    if (m_showAbout == value)
        return;
    m_showAbout = value;
    emit showAboutChanged(value);
}

void HelpState::setShowDiagnostics(bool value)
{
    if (m_showDiagnostics == value)
        return;
    m_showDiagnostics = value;
    emit showDiagnosticsChanged(value);
}
