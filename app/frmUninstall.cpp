/*
 * Builds and runs the uninstall window, which deletes the program's user files before the program
 * itself is removed. The constructor resolves the program and data folders, builds four check
 * boxes and two buttons, then calls Form_Load, which ticks every box and leaves only the first
 * enabled. Ticking or clearing the first box copies its state to the other three and locks or
 * unlocks them. Proceed resolves the data folder through safeDataFolder, runs deleteFiles once per
 * pattern the boxes ask for, pauses, removes the data folder if it has no files left, and closes
 * the window.
 */
#include "frmUninstall.h"

#include "FormHelpers.h"
#include "ProgramOptions.h"
#include "SystemServices.h"
#include "modHelpers.h"
#include "modMain.h"
#include "modWait.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Draws a 32×32 bin with a red cross on a transparent background; the same picture serves as the
// label image and, through Form_Load, the window icon.
QPixmap uninstallPicture()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0xD0, 0xE0, 0xFF));
    p.drawRect(8, 9, 16, 20); // bin
    p.drawLine(5, 8, 27, 8);  // lid
    p.drawRect(13, 4, 6, 4);  // handle
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3));
    p.drawLine(11, 14, 21, 24);
    p.drawLine(21, 14, 11, 24);
    p.end();
    return pix;
}

bool matchesAny(const QString &name, const QStringList &patterns)
{
    // An empty pattern list matches every name, which is how deleteFiles(data, {}) clears the
    // whole data folder.
    if (patterns.isEmpty())
        return true;
    for (const QString &pattern : patterns) {
        // Each wildcard becomes a case-insensitive expression, so "*.qvw" also matches "Site.QVW".
        const QRegularExpression rx(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (rx.match(name).hasMatch())
            return true;
    }
    return false;
}

// A real folder (not a link to one elsewhere).
bool isRealFolder(const QString &path)
{
    const QFileInfo info(path);
    // An empty path is refused outright, so a folder that was never resolved is never scanned.
    return !path.isEmpty() && info.isDir() && !info.isSymLink();
}

} // namespace

// m_programFolder is declared before m_dataFolder, so it is already set when the default data
// folder "<program>/data" is built from it. That default is used only when neither the argument
// nor Options().DataFolder() gives a folder.
frmUninstallOpt::frmUninstallOpt(const QString &programFolder, const QString &dataFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_programFolder(programFolder.isEmpty() ? ProgramFolder() : programFolder),
      m_dataFolder(dataFolder.isEmpty()
                       ? (Options().DataFolder().isEmpty() ? m_programFolder + QStringLiteral("/data")
                                                           : Options().DataFolder())
                       : dataFolder)
{
    setObjectName(QStringLiteral("frmUninstallOpt"));

    static const char *const captions[] = {
        "Delete ALL user files in the \\Data\\ folder", "Delete settings file (settings.ini)",
        "Delete all workspace files (*.qvw)", "Delete log files (*.rtf, *.txt, *.htm, *.html)"};
    static const char *const tips[] = {
        "Check here to remove all user defined file.  WARNING: All data will be lost.",
        "Delete ONLY program options (settings.ini)", "Delete ONLY workspace files (*.qvw files)",
        "Delete ONLY log files in data folder (*.rtf, *.txt, *.htm, *.html)"};

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    imgUninstall = new QLabel(this);
    imgUninstall->setObjectName(QStringLiteral("imgUninstall"));
    imgUninstall->setPixmap(uninstallPicture());
    imgUninstall->setAlignment(Qt::AlignTop);
    top->addWidget(imgUninstall);
    auto *boxes = new QVBoxLayout;
    for (int i = 0; i < int(chkDel.size()); ++i) {
        chkDel[i] = new QCheckBox(QString::fromLatin1(captions[i]), this);
        chkDel[i]->setObjectName(QStringLiteral("chkDel(%1)").arg(i));
        chkDel[i]->setToolTip(QString::fromLatin1(tips[i]));
        // The three narrower choices are indented under the "delete all" box they depend on.
        if (i > 0)
            chkDel[i]->setContentsMargins(16, 0, 0, 0);
        boxes->addWidget(chkDel[i]);
        // i is captured by value, so each box reports its own index to chkDel_Click.
        connect(chkDel[i], &QCheckBox::clicked, this, [this, i] { chkDel_Click(i); });
    }
    top->addLayout(boxes, 1);
    layout->addLayout(top);

    auto *buttons = new QHBoxLayout;
    cmdView = new QPushButton(QStringLiteral("View contents of root \\Data\\ folder"), this);
    cmdView->setObjectName(QStringLiteral("cmdView"));
    connect(cmdView, &QPushButton::clicked, this, &frmUninstallOpt::cmdView_Click);
    // The style's own idea of the button's width leaves its long caption no margin.
    cmdView->setMinimumWidth(tw(FitButtonTwips(cmdView, 0)));
    cmdOK = new QPushButton(QStringLiteral("Proceed"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setToolTip(QStringLiteral("Finish uninstall"));
    connect(cmdOK, &QPushButton::clicked, this, &frmUninstallOpt::cmdOK_Click);
    buttons->addWidget(cmdView);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    layout->addLayout(buttons);

    Form_Load();
}

void frmUninstallOpt::Form_Load()
{
    setWindowTitle(QStringLiteral("Uninstall ") + ProgramTitle() + QStringLiteral(" v") + VersionText());
    setWindowIcon(QIcon(imgUninstall->pixmap()));
    for (QCheckBox *box : chkDel)
        box->setChecked(true);
    // Everything is selected by default and, since "delete all" is ticked, the three narrower
    // choices stay locked until it is cleared.
    chkDel[0]->setEnabled(true);
    for (int i = 1; i < int(chkDel.size()); ++i)
        chkDel[i]->setEnabled(false);
}

void frmUninstallOpt::chkDel_Click(int index)
{
    // Only the first box controls the others; clicks on boxes 1 to 3 just change their own state.
    if (index != 0)
        return;
    const bool all = chkDel[0]->isChecked();
    for (int i = 1; i < int(chkDel.size()); ++i) {
        chkDel[i]->setChecked(all);
        chkDel[i]->setEnabled(!all);
    }
}

void frmUninstallOpt::cmdView_Click()
{
    SystemServices::shellOpen(m_dataFolder);
}

QString frmUninstallOpt::safeDataFolder() const
{
    // The canonical paths resolve links and "..", so a data folder reached through a link outside
    // the program folder fails the prefix test. With program /opt/q, "/opt/q/data" passes;
    // "/opt/qx/data" and "/opt/q" itself fail, because neither starts with "/opt/q/".
    if (!isRealFolder(m_dataFolder))
        return {};
    const QString root = QFileInfo(m_programFolder).canonicalFilePath();
    const QString data = QFileInfo(m_dataFolder).canonicalFilePath();
    if (root.isEmpty() || data.isEmpty() || !data.startsWith(root + QLatin1Char('/')))
        return {};
    return data;
}

void frmUninstallOpt::deleteFiles(const QString &folder, const QStringList &patterns)
{
    if (!isRealFolder(folder))
        return;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!matchesAny(entry.fileName(), patterns))
            continue;
        // A link is removed itself (never what it points to); a link to a folder counts as a folder.
        const bool ordinaryFile = entry.isSymLink() ? !entry.isDir() : entry.isFile();
        if (ordinaryFile)
            QFile::remove(dir.filePath(entry.fileName()));
    }
}

void frmUninstallOpt::cmdOK_Click()
{
    // Disabled at once so that a second click cannot start the deletions again while this one
    // runs.
    cmdOK->setEnabled(false);
    const QString data = safeDataFolder();
    // Empty when the program folder does not exist, which skips every deletion in that folder.
    const QString program = QFileInfo(m_programFolder).canonicalFilePath();

    if (chkDel[0]->isChecked()) {
        if (!data.isEmpty())
            deleteFiles(data, {});
    } else {
        if (chkDel[1]->isChecked() && !program.isEmpty())
            deleteFiles(program, {QStringLiteral("Settings.ini")});
        if (chkDel[2]->isChecked()) {
            if (!program.isEmpty())
                deleteFiles(program, {QStringLiteral("*.qvw")});
            if (!data.isEmpty())
                deleteFiles(data, {QStringLiteral("*.qvw")});
        }
        if (chkDel[3]->isChecked() && !data.isEmpty()) {
            // One call per pattern; each call lists the folder again.
            for (const char *pattern : {"*.txt", "*.rtf", "*.htm", "*.html"})
                deleteFiles(data, {QString::fromLatin1(pattern)});
        }
    }

    // Waits m_settleMs (500 ms unless setSettleDelay changed it) before the data folder's contents
    // are checked.
    Wait(m_settleMs);

    // The data folder goes when it holds no ordinary file any more; a folder that still holds
    // subfolders or hidden files cannot be removed and stays.
    if (!data.isEmpty() && QDir(data).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        QDir().rmdir(data);

    // When the window was made by the uninstall factory, WA_DeleteOnClose frees it here.
    close();
}
