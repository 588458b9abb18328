/*
 * Builds the e-mail defaults a workspace load starts from, and the user:password text for the mail
 * client.
 */
#include "EmailSettings.h"

#include "modMain.h"

EmailSettingsRecord DefaultEmailSettings()
{
    EmailSettingsRecord s;
    s.SMTPPort = 25;
    s.SendersEmail = QString::fromLatin1(DefaultSenderAddress);
    s.SendersName = MakeAppTitle();
    s.Subject = QStringLiteral("%alarmname triggered on %sitename at %timestamp");
    return s;
}

QString EmailAuthentication(const EmailSettingsRecord &settings)
{
    // Both parts are joined as stored, still Base64.
    return settings.ReqAuth ? settings.AuthUN + QLatin1Char(':') + settings.AuthPW : QString();
}
