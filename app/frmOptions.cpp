/*
 * Shows a modal, fixed-size options dialog whose controls are placed in twips and converted to
 * pixels, loads their state from the autostart entry and the options file when built, and writes
 * everything back when the dialog ends by any route. Picking one of the three auto-load choices
 * stores it in Options() at once, and enables the file box and browse button only for the third.
 * The scan interval box is checked by ValidateInt on Enter, on losing the focus and again at
 * close, before the options are saved and the poll timer is given the new interval.
 */
#include "frmOptions.h"

#include "AppFolder.h"
#include "Autostart.h"
#include "FormHelpers.h"
#include "MainWindowPort.h"
#include "ProgramOptions.h"
#include "StorableText.h"
#include "WinColor.h"
#include "modConvert.h"
#include "modDLG.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modOptions.h"
#include "modPoll.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Every geometry in this dialog goes through here, so all four values are in twips and each is
// converted on its own.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(width),
                 Twips::toPixels(height));
}

// Reports an error through TrapError, tagged with this form's name and the calling procedure and
// line.
void trap(int number, const QString &description, const char *procedure, int line)
{
    TrapError(number, description, QString::fromLatin1(procedure), QStringLiteral("Form"),
              QStringLiteral("frmOptions"), line);
}

} // namespace

// The entry name under which the autostart setting is queried, written and deleted; a non-empty
// stored value makes the box start checked.
QString frmOptions::autostartName()
{
    return QStringLiteral("QarnGUI");
}

frmOptions::frmOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(Twips::toPixels(4710), Twips::toPixels(3735));
    // The layout in twips is made for an 8 point dialog font.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8);
    setFont(dialogFont);

    // Both builders must run before the caption-widening loop and Form_Load below, which use the
    // widgets they create.
    buildMainOptions();
    buildLoadOptions();

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(twipsRect(3540, 3180, 1035, 375));
    // Enter belongs to the interval box (it checks the number); it must not close the window.
    cmdClose->setAutoDefault(false);
    connect(cmdClose, &QPushButton::clicked, this, [this] { accept(); });

    // A caption wider than its box (another font than the one the layout was made for) widens the
    // box rather than being cut.
    for (QWidget *w : std::initializer_list<QWidget *>{chkWindowsStart, chkForceConnection, lblDisp,
                                                       optLoad[0], optLoad[1], optLoad[2]})
        if (w->sizeHint().width() > w->width())
            w->resize(w->sizeHint().width(), w->height());

    // Runs last, once every control exists, so that checking a radio button can reach txtConst and
    // cmdBrowse through optLoad_Click.
    Form_Load();
}

void frmOptions::buildMainOptions()
{
    fraOptions = new QGroupBox(QStringLiteral("Main Options"), this);
    fraOptions->setObjectName(QStringLiteral("fraOptions"));
    fraOptions->setGeometry(twipsRect(120, 120, 4455, 1215));

    chkWindowsStart = new QCheckBox(QStringLiteral("Start with Windows"), fraOptions);
    chkWindowsStart->setObjectName(QStringLiteral("chkWindowsStart"));
    chkWindowsStart->setGeometry(twipsRect(180, 300, 2355, 195));

    chkForceConnection = new QCheckBox(QStringLiteral("Force to stay connected"), fraOptions);
    chkForceConnection->setObjectName(QStringLiteral("chkForceConnection"));
    chkForceConnection->setGeometry(twipsRect(180, 540, 2355, 195));

    lblDisp = new QLabel(QStringLiteral("Scan Interval:"), fraOptions);
    lblDisp->setObjectName(QStringLiteral("lblDisp"));
    lblDisp->setGeometry(twipsRect(180, 840, 990, 195));

    txtInterval = new QLineEdit(fraOptions);
    txtInterval->setObjectName(QStringLiteral("txtInterval"));
    txtInterval->setGeometry(twipsRect(3600, 780, 735, 285));
    // The filter lets eventFilter catch Enter in this box; editingFinished covers the loss of
    // focus.
    txtInterval->installEventFilter(this);
    connect(txtInterval, &QLineEdit::editingFinished, this, &frmOptions::txtInterval_Validate);
}

void frmOptions::buildLoadOptions()
{
    fraLastScript = new QGroupBox(QStringLiteral("Auto-Load Options"), this);
    fraLastScript->setObjectName(QStringLiteral("fraLastScript"));
    fraLastScript->setGeometry(twipsRect(120, 1440, 4455, 1635));

    XPHolder = new QFrame(fraLastScript);
    XPHolder->setObjectName(QStringLiteral("XPHolder"));
    XPHolder->setFrameShape(QFrame::NoFrame);
    XPHolder->setGeometry(twipsRect(180, 300, 4155, 1275));

    static const char *const captions[] = {"Do not auto-load a config file", "Auto-load last config file",
                                           "Auto-load following config file:"};
    auto *group = new QButtonGroup(this);
    // A button's index is its id in the group and the LoadOPT value it stands for: 0 none, 1 last
    // file, 2 the named file.
    for (int i = 0; i < int(optLoad.size()); ++i) {
        optLoad[i] = new QRadioButton(QString::fromLatin1(captions[i]), XPHolder);
        optLoad[i]->setObjectName(QStringLiteral("optLoad(%1)").arg(i));
        // Rows are 300 twips apart, at 0, 300 and 600, which leaves txtConst below them at 900.
        optLoad[i]->setGeometry(twipsRect(0, 300 * i, 3015, 195));
        group->addButton(optLoad[i], i);
        // Only the button being turned on reacts, so one change of choice runs optLoad_Click once,
        // not again for the button turned off.
        connect(optLoad[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optLoad_Click(i);
        });
    }

    txtConst = new QLineEdit(XPHolder);
    txtConst->setObjectName(QStringLiteral("txtConst"));
    txtConst->setGeometry(twipsRect(240, 900, 3315, 285));
    // Starts disabled; optLoad_Click enables it only for choice 2.
    txtConst->setEnabled(false);

    cmdBrowse = new QPushButton(QStringLiteral("..."), XPHolder);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(twipsRect(3660, 900, 495, 315));
    cmdBrowse->setToolTip(QStringLiteral("Browse for script file."));
    cmdBrowse->setEnabled(false);
    cmdBrowse->setAutoDefault(false);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmOptions::cmdBrowse_Click);
}

void frmOptions::Form_Load()
{
    SetFormBackColor(this, WinColor::FormBack);
    chkWindowsStart->setToolTip(QStringLiteral("Tick here to have ") + Options().AppTitle() +
                                QStringLiteral(" load with Windows."));
    chkForceConnection->setToolTip(QStringLiteral("Tick here to have ") + Options().AppTitle() +
                                   QStringLiteral(" force to stay connected to each loaded site."));

    chkWindowsStart->setChecked(!Autostart::queryValue(autostartName()).isEmpty());
    chkForceConnection->setChecked(ReadForceConnectSetting());

    // loadOpt starts as the current option; StoreWhole puts the options file's LoadOPT number into
    // it, reporting failures under Form_Load's name and line.
    quint8 loadOpt = Options().LoadOPT();
    StoreWhole(loadOpt, ReadNumber(ReadIniString(OptionsSection, QStringLiteral("LoadOPT"))),
               {QStringLiteral("Form_Load"), QStringLiteral("Form"), QStringLiteral("frmOptions")}, __LINE__);
    Options().setLoadOPT(loadOpt);

    const QString constFile = ReadIniString(OptionsSection, QStringLiteral("LoadCONSTFILE"));
    // With no stored file name the box offers Untitled.qvw in the program folder.
    txtConst->setText(constFile.isEmpty() ? ProgramFolder() + QStringLiteral("/Untitled.qvw") : constFile);

    // Example: a stored 150.5 rounds half-even to 150 and is shown as 200; 40000 is shown as
    // 32767; 250 is shown as it is.
    const double interval =
        RoundHalfEven(ReadNumber(ReadIniString(OptionsSection, QStringLiteral("ScanInterval"))));
    txtInterval->setText(interval < 200 ? QStringLiteral("200") : NumberText(qMin(interval, 32767.0)));

    // No radio button is checked yet, so checking this one fires toggled and optLoad_Click, which
    // stores the choice again and sets the file controls' enabled state.
    if (loadOpt < optLoad.size()) {
        optLoad[loadOpt]->setChecked(true);
    } else {
        // An out-of-range value, say 5, leaves all three buttons unchecked and the file controls
        // disabled.
        trap(340, QStringLiteral("Control array element '%1' doesn't exist").arg(loadOpt), "Form_Load",
             __LINE__);
    }
}

void frmOptions::optLoad_Click(int index)
{
    // The choice goes to Options() at once, not when the dialog closes.
    Options().setLoadOPT(static_cast<quint8>(index));
    txtConst->setEnabled(index == 2);
    cmdBrowse->setEnabled(index == 2);
}

void frmOptions::cmdBrowse_Click()
{
    QString fileName;
    QString fileTitle;
    bool readOnly = false;
    QString filter = QStringLiteral("Workspace File (*.qvw)|*.qvw|All files (*.*)|*.*");
    int filterIndex = 1;
    int flags = DlgFlags::Explorer | DlgFlags::HideReadOnly;
    // OpenDialog fills fileName; an empty name, a file that does not exist, or one StorableOrTold
    // refuses leaves the box as it was.
    OpenDialog(fileName, fileTitle, true, false, readOnly, false, filter, filterIndex, QString(),
               QStringLiteral("Load Workspace File"), QString(), nullptr, flags);
    // The options file holds one byte per character.
    if (!fileName.isEmpty() && FileExists(fileName) && StorableOrTold(fileName))
        txtConst->setText(fileName);
}

void frmOptions::txtInterval_Validate()
{
    // The same check runs on Enter, on loss of focus and at close, so each route to a new value
    // passes through it.
    ValidateInt(txtInterval);
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtInterval && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            txtInterval_Validate();
            // Returning true swallows the key, so the dialog's own Enter handling never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmOptions::done(int result)
{
    // Close, Esc and the close box all end here; each writes the options.
    Form_QueryUnload();
    // Form_QueryUnload runs first, while the controls still hold the values to be written.
    QDialog::done(result);
}

void frmOptions::Form_QueryUnload()
{
    // A checked box writes the entry with the executable's path and the program title; an
    // unchecked one deletes it.
    if (chkWindowsStart->isChecked())
        Autostart::setValue(autostartName(), AppFolder::executablePath(), ProgramTitle());
    else
        Autostart::deleteValue(autostartName());

    // The box is checked once more here, so a text typed just before the close box is pressed is
    // held to 0..32767 like one that lost the focus.
    txtInterval_Validate();
    // Saves the force-connect state together with the file box text and the interval text as they
    // stand after the check above.
    Options().saveOptions(chkForceConnection->isChecked(), txtConst->text(), txtInterval->text());
    // Runs after saveOptions, so the poll timer gets the interval just saved.
    ApplyPollInterval(Options().ScanInterval());

    BringMainWindowToFront();
}
