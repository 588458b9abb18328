// The About window: the program's title, version, description and legal notice beside a picture.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *imgPic = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblCopyRight = nullptr;
    QLabel *lblDescription = nullptr;
    QPushButton *cmdOK = nullptr;

    // The texts of the version information the window shows; the program's own by default.
    struct VersionInfo
    {
        QString title;
        int major = 0;
        int minor = 0;
        int revision = 0;
        QString description;
        QString legalNotice;
    };
    static VersionInfo programVersionInfo();
    void Form_Load(const VersionInfo &info);

    // The picture at the left edge: 65 x 316 pixels.
    static QImage aboutPicture(const QString &title);

public slots:
    void done(int result) override;

private:
    void cmdOK_Click();
};
