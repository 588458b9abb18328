// The units' ports handed from a benchmark's driver to its children: one port per line.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

inline QList<quint16> readPorts(const QString &file)
{
    QList<quint16> ports;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.toUInt() > 0)
                ports.append(quint16(line.toUInt()));
    return ports;
}

inline bool writePorts(const QString &file, const QList<quint16> &ports)
{
    QByteArray list;
    for (quint16 p : ports)
        list += QByteArray::number(p) + '\n';
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(list) == list.size();
}
