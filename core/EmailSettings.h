// The one program-wide e-mail configuration, stored in the workspace file.
#pragma once
#include <QString>

#include <array>

struct EmailSettingsRecord
{
    std::array<QString, 20> Emails;   // each an EmailEntry (address, name, time window joined by code 8) or empty
    QString SMTPServer;
    qint16 SMTPPort = 0;
    bool ReqAuth = false;
    QString AuthUN;                   // Base64 of the SMTP user name
    QString AuthPW;                   // Base64 of the SMTP password
    QString SendersEmail;
    QString SendersName;
    QString Subject;                  // subject template of alarm e-mails
    QString AdditionalMsg;
    bool UseOutlook = false;          // send through the desktop's mail client instead of SMTP
};

// The program-wide record is Options().EmailSettings() (ProgramOptions.h).

// The sender address used until the user sets one (a setting; the workspace file keeps the user's).
inline constexpr const char *DefaultSenderAddress = "no-reply@qarnmulti.invalid";

// The defaults every workspace load starts from.
EmailSettingsRecord DefaultEmailSettings();

// The Authentication value every sender hands to the mail client: AuthUN, ":" and AuthPW when the
// server requires authentication, else the empty text.
QString EmailAuthentication(const EmailSettingsRecord &settings);
