#include "frmSettings_File.h"

#include "UnitSettingsFile.h"
#include "SettingsSite.h"
#include "SystemServices.h"
#include "frmSettings.h"
#include "frmSettings_Sequences.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
void trap(const char *procedure, const QString &description, int line)
{
    TrapError(75, description, QString::fromLatin1(procedure), QStringLiteral("Form"),
              QStringLiteral("frmSettings"), line);
}

QStringList fileKeys()
{
    return UnitSettingsFile::SettingKeys() + UnitSettingsFile::LabelKeys();
}
} // namespace

SettingsFileButtons::SettingsFileButtons(frmSettings *window) : QObject(window), m_window(window)
{
    connect(window->cmdExport, &QPushButton::clicked, this, &SettingsFileButtons::cmdExport_Click);
    connect(window->cmdImport, &QPushButton::clicked, this, &SettingsFileButtons::cmdImport_Click);
}

void SettingsFileButtons::cmdExport_Click()
{
    QString file = UnitSettingsFile::ProposedFile(m_window->Site().key());
    QString title, filter = UnitSettingsFile::Filter;
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::OverwritePrompt | DlgFlags::HideReadOnly;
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
    if (!rec) {
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     site.key() + QStringLiteral(" is no longer in the site list.  Nothing was exported."));
        return;
    }
    UnitSettingsFile::Contents contents;
    for (const QString &key : fileKeys()) {
        const QString name = UnitSettingsFile::ControlName(key);
        if (key == UnitSettingsFile::StaticKey) {
            const auto *tick = m_window->findChild<QCheckBox *>(name);
            contents.values.insert(key, tick && tick->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        } else if (const auto *box = m_window->findChild<QLineEdit *>(name)) {
            contents.values.insert(key, box->text());
        }
    }
    contents.sequences = rec->AlarmSeq;
    contents.labels = rec->AlarmLabel;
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
    if (!site.checkPresent())
        return;
    QString error;
    const std::optional<UnitSettingsFile::Imported> in = UnitSettingsFile::Load(path, &error);
    if (!in) {
        trap("ProcessSettingsImport", QStringLiteral("Path/File access error: ") + error, __LINE__);
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     QStringLiteral("The settings file ") + path + QStringLiteral(" could not be read."));
        return;
    }
    // In file order, each box as if typed: its own change test decides whether its Submit opens.
    for (const QString &key : fileKeys()) {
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
    if (LocationRecord *rec = site.record())
        for (int i = 0; i < AlarmCount; ++i) {
            if (in->sequences[i])
                rec->AlarmSeq[i] = *in->sequences[i];
            if (in->labels[i])
                rec->AlarmLabel[i] = *in->labels[i];
        }
    if (auto *alarms = qobject_cast<SequencesPage *>(m_window->page[3]))
        alarms->cmbSeq_Click();
    if (!in->refused.isEmpty())
        MsgBox::show(MsgBox::Warning, ProgramTitle(),
                     QStringLiteral("These lines of ") + path + QStringLiteral(" were not imported:\n\n") +
                         in->refused.join(QLatin1Char('\n')));
}
