// Stands in for the desktop's opener while it lives: keeps every path handed to it and answers
// with `answer` (true: the desktop took it).
#pragma once
#include "SystemServices.h"

#include <QStringList>

struct ShellOpenRecorder
{
    QStringList paths;
    bool answer = true;
    ShellOpenRecorder()
    {
        SystemServices::setShellOpenHandler([this](const QString &p) {
            paths << p;
            return answer;
        });
    }
    ~ShellOpenRecorder() { SystemServices::setShellOpenHandler({}); }
    ShellOpenRecorder(const ShellOpenRecorder &) = delete;
    ShellOpenRecorder &operator=(const ShellOpenRecorder &) = delete;
};
