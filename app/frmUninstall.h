// The uninstall window: deletes the user's files of the program (its options, workspaces, logs
// and the data folder) before the program itself is removed. Only files directly inside the
// program folder and its data folder are ever deleted.
#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

class frmUninstallOpt : public QWidget
{
    Q_OBJECT
public:
    // The folders default to the program's own (ProgramFolder() and DataFolder).
    explicit frmUninstallOpt(const QString &programFolder = QString(), const QString &dataFolder = QString(),
                             QWidget *parent = nullptr);

    std::array<QCheckBox *, 4> chkDel{};
    QPushButton *cmdView = nullptr;
    QPushButton *cmdOK = nullptr;
    QLabel *imgUninstall = nullptr;

    // The pause before the emptied data folder is removed (500 ms; tests shorten it).
    void setSettleDelay(int ms) { m_settleMs = ms; }

    // Deletes the ordinary files directly in folder whose names match one of the patterns (letter
    // case ignored; an empty list matches every name). Hidden files, subfolders and what symbolic
    // links point to are never touched; a link itself is removed like a file. Errors are ignored.
    static void deleteFiles(const QString &folder, const QStringList &patterns);

    void cmdOK_Click();
    void cmdView_Click();

private:
    void Form_Load();
    void chkDel_Click(int index);
    // The data folder when it is a real folder inside the program folder; empty otherwise.
    QString safeDataFolder() const;

    QString m_programFolder;
    QString m_dataFolder;
    int m_settleMs = 500;
};
