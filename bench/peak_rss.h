#pragma once

#include <sys/resource.h>

#include <QByteArray>
#include <QFile>
#include <QList>

// Peak resident memory of this process in KB. The kernel's high-water mark of
// the address space, not getrusage: a child's ru_maxrss starts from the size
// of the parent it was forked from.
inline qint64 peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
