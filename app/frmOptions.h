// The Options window: poll interval, staying connected, start with the session and the workspace
// loaded at start. It has no Cancel: every way of closing writes the options.
#pragma once
#include <QDialog>

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    // The name of the autostart entry that starts the program with the session.
    static QString autostartName();

    QGroupBox *fraOptions = nullptr;
    QCheckBox *chkWindowsStart = nullptr;
    QCheckBox *chkForceConnection = nullptr;
    QLabel *lblDisp = nullptr;
    QLineEdit *txtInterval = nullptr;
    QGroupBox *fraLastScript = nullptr;
    QFrame *XPHolder = nullptr;
    std::array<QRadioButton *, 3> optLoad{};
    QLineEdit *txtConst = nullptr;
    QPushButton *cmdBrowse = nullptr;
    QPushButton *cmdClose = nullptr;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The two frames: start-up, connection and scan interval; the workspace loaded at start.
    void buildMainOptions();
    void buildLoadOptions();
    void Form_Load();
    void Form_QueryUnload();
    void optLoad_Click(int index);
    void cmdBrowse_Click();
    void txtInterval_Validate();
};
