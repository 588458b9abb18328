/*
 * Wires the window's Export and Import buttons to file dialogs and moves settings between the
 * window's controls and a unit settings file. Both directions walk the same key list, settings
 * keys then label keys. Each key's control is found by its object name: the static-address key
 * maps to a tick box and every other key to a line edit. Export also gathers the alarm sequences
 * and labels, and Import hands them to the Alarms page. File errors are both trapped and reported
 * in a message box.
 */
#include "frmSettings_File.h"

#include "SettingsSite.h"
#include "SystemServices.h"
#include "UnitSettingsFile.h"
#include "frmSettings.h"
#include "frmSettings_Sequences.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
// Every file error from this window goes through TrapError with the same fixed code and form name,
// plus the calling procedure and its source line.
void trap(const char *procedure, const QString &description, int line)
{
    TrapError(75, description, QString::fromLatin1(procedure), QStringLiteral("Form"),
              QStringLiteral("frmSettings"), line);
}

// Export and import both walk this one order. Import sets the boxes in this order, so their change
// handlers run in it too.
QStringList fileKeys()
{
    return UnitSettingsFile::SettingKeys() + UnitSettingsFile::LabelKeys();
}
} // namespace

SettingsFileButtons::SettingsFileButtons(frmSettings *window) : QObject(window), m_window(window)
{
    // The buttons belong to the window; this object is the window's child, so Qt deletes it with
    // the window.
    connect(window->cmdExport, &QPushButton::clicked, this, &SettingsFileButtons::cmdExport_Click);
    connect(window->cmdImport, &QPushButton::clicked, this, &SettingsFileButtons::cmdImport_Click);
}

void SettingsFileButtons::cmdExport_Click()
{
    QString file = UnitSettingsFile::ProposedFile(m_window->Site().siteKey());
    QString title, filter = UnitSettingsFile::Filter;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly;
    // A cancelled dialog or an empty name ends here with nothing written.
    if (!SaveDialog(file, title, true, filter, filterIndex, QString(), QStringLiteral("Export Settings File"),
                    QStringLiteral("txt"), m_window, flags) ||
        file.isEmpty())
        return;
    ProcessSettingsExport(file);
}

void SettingsFileButtons::cmdImport_Click()
{
    QString file, title, filter = UnitSettingsFile::Filter;
    bool readOnly = false;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::FileMustExist | DlgFlags::HideReadOnly;
    // Import goes on only for a chosen name that exists on disk.
    if (!OpenDialog(file, title, true, false, readOnly, true, filter, filterIndex, QString(),
                    QStringLiteral("Import Settings File"), QString(), m_window, flags) ||
        file.isEmpty() || !FileExists(file))
        return;
    ProcessSettingsImport(file);
}

void SettingsFileButtons::ProcessSettingsExport(const QString &path)
{
    SettingsSite &site = m_window->Site();
    const LocationRecord *rec = site.record();
    // The site can leave the site list while the window is open. Without its record there are no
    // alarms to write, so nothing is exported at all.
    if (!rec) {
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     site.siteKey() +
                         QStringLiteral(" is no longer in the site list.  Nothing was exported."));
        return;
    }
    UnitSettingsFile::Contents contents;
    for (const QString &key : fileKeys()) {
        const QString name = UnitSettingsFile::ControlName(key);
        // A static tick that cannot be found is written as off. A line edit that cannot be found
        // writes no value for its key.
        if (key == UnitSettingsFile::StaticKey) {
            const auto *tick = m_window->findChild<QCheckBox *>(name);
            contents.values.insert(key,
                                   tick && tick->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        } else if (const auto *box = m_window->findChild<QLineEdit *>(name)) {
            contents.values.insert(key, box->text());
        }
    }
    // The alarms as the window holds them: sequences and labels read from a file and not sent yet
    // go out with the rest of what the window shows.
    contents.sequences = rec->AlarmSeq;
    contents.labels = rec->AlarmLabel;
    // When page 3 is not a SequencesPage, the record's sequences and labels are written unchanged.
    if (const auto *alarms = qobject_cast<const SequencesPage *>(m_window->page[3]))
        for (int i = 0; i < AlarmCount; ++i) {
            contents.sequences[i] = alarms->HeldSequence(i);
            contents.labels[i] = alarms->HeldLabel(i);
        }
    QString error;
    if (!UnitSettingsFile::Save(path, contents, &error)) {
        trap("ProcessSettingsExport", QStringLiteral("Path/File access error: ") + error, __LINE__);
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     QStringLiteral("The settings could not be written to ") + path + QStringLiteral("."));
    }
}

void SettingsFileButtons::ProcessSettingsImport(const QString &path)
{
    SettingsSite &site = m_window->Site();
    // Import stops before reading the file when checkPresent fails.
    if (!site.checkPresent())
        return;
    QString error;
    const std::optional<UnitSettingsFile::Imported> in = UnitSettingsFile::Import(path, &error);
    if (!in) {
        trap("ProcessSettingsImport", QStringLiteral("Path/File access error: ") + error, __LINE__);
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     QStringLiteral("The settings file ") + path + QStringLiteral(" could not be read."));
        return;
    }
    // In file order, each box as if typed: its own change test decides whether its Submit opens.
    for (const QString &key : fileKeys()) {
        // A key missing from the file leaves its control as it is.
        if (!in->values.contains(key))
            continue;
        const QString name = UnitSettingsFile::ControlName(key);
        const QString value = in->values.value(key);
        if (key == UnitSettingsFile::StaticKey) {
            if (auto *tick = m_window->findChild<QCheckBox *>(name))
                tick->setChecked(UnitSettingsFile::StaticOn(value));
        } else if (auto *box = m_window->findChild<QLineEdit *>(name)) {
            box->setText(value);
        }
    }
    // The alarms are held by the Alarms page as its edits, ready to be sent; the record keeps what
    // the unit holds until they are.
    if (auto *alarms = qobject_cast<SequencesPage *>(m_window->page[3]))
        alarms->HoldImported(in->sequences, in->labels);
    // Refused lines are listed after everything accepted has already been applied. Nothing
    // accepted is undone.
    if (!in->refused.isEmpty())
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     QStringLiteral("These lines of ") + path + QStringLiteral(" were not imported:\n\n") +
                         in->refused.join(QLatin1Char('\n')));
}
