// The master e-mail list window's two frames shown on demand: the mail options fraEmailOpt (SMTP
// server, sender, authentication, the default mail client, the alarm e-mail's templates and the
// SMTP test) and the SMS frame fraSMS, which builds a carrier gateway address from a phone number
// and puts it into the selected row. The window creates them, fills them from its settings, reads
// the options back when it saves, and hands in what the frames need of its list.
#pragma once
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace MasterList {
struct MailOptions;
}

// What the SMS frame needs of the list: the address of the selected row (none when no row is
// selected) and a way to replace it.
struct SelectedRecipient
{
    std::function<std::optional<QString>()> address;
    std::function<void(const QString &)> setAddress;
};

class EmailOptionsFrames : public QObject
{
    Q_OBJECT
public:
    // The frames lie on window, hidden until shown.
    EmailOptionsFrames(QWidget *window, SelectedRecipient selected);

    // --- The mail options frame ---
    QGroupBox *fraEmailOpt = nullptr;
    QLineEdit *txtSMTPServ = nullptr;
    QLineEdit *txtSMTPPort = nullptr;
    QLineEdit *txtSMTPSenderName = nullptr;
    QLineEdit *txtSMTPSenderEmail = nullptr;
    QCheckBox *chkSMTPReqAuth = nullptr;
    QLabel *lblSMTPUN = nullptr;
    QLineEdit *txtSMTPUN = nullptr;
    QLabel *lblSMTPPW = nullptr;
    QLineEdit *txtSMTPPW = nullptr;
    QCheckBox *chkEmailOutlook = nullptr;
    QLabel *lblExternMailerWarn = nullptr;
    QPushButton *cmdEMailSetupTest = nullptr;
    QLineEdit *txtEmailSubject = nullptr;
    QPlainTextEdit *txtEmailMoreOpt = nullptr;
    std::array<QPushButton *, 2> cmdDynVarEmailInsert{}; // 0 the subject, 1 the additional text
    std::array<QPushButton *, 2> cmdTestDynEmailData{};
    QPushButton *cmdDone = nullptr;

    // --- The SMS frame ---
    QGroupBox *fraSMS = nullptr;
    std::array<QLabel *, 3> lblDisp{}; // the window's lblDisp(0) to lblDisp(2)
    QComboBox *cmbSMSCarrier = nullptr;
    QLineEdit *txtSMSPhone = nullptr;
    QLineEdit *txtSMSCustomCarrier = nullptr;
    QPushButton *cmdCarrierList = nullptr;
    std::array<QPushButton *, 2> cmdSMSDone{}; // 0 Save, 1 Cancel

    // The option fields as given, with their tool tips.
    void fill(const MasterList::MailOptions &o);
    // The carrier choices of the carrier list file, the first one chosen.
    void loadCarriers();
    // The options as the fields show them.
    MasterList::MailOptions options() const;
    // Shows the options frame in the middle of the window ("Email Options").
    void cmdEmailOpt_Click();
    // Shows the SMS frame with the phone number of the selected row's address ("Send SMS").
    void cmdSMSEmail_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildOptionsFrame();
    // The rows of the mail options frame f: server, sender and login; the default mail client;
    // the alarm e-mail's templates.
    static int fieldsLeft(const QWidget *f);
    void buildServerRows(QWidget *f);
    void buildClientRows(QWidget *f);
    void buildTemplateRows(QWidget *f);
    void buildSmsFrame();
    void centreFrame(QWidget *frame);

    void chkEmailOutlook_Click();
    void chkSMTPReqAuth_Click();
    void cmdDynVarEmailInsert_Click(int index);
    void cmdTestDynEmailData_Click(int index);
    void cmdEMailSetupTest_Click();
    void cmbSMSCarrier_Click();
    void cmdSMSDone_Click(int index);
    void cmdCarrierList_Click();

    QWidget *m_window;
    SelectedRecipient m_selected;
    bool m_editingCarriers = false; // the carrier list is being made or looked at
};
