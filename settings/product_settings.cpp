#include "settings/product_settings.h"

#include <QFile>
#include <QHash>

// The resource registration lives in the global namespace by Qt's rules.
static void initProductResource() { Q_INIT_RESOURCE(product); }

namespace settings {

namespace {

// A small reader for the settings file: "[group]" lines and "key=value"
// lines, UTF-8, with "\n" in a value standing for a line break.
QHash<QString, QString> readSettings() {
    initProductResource();
    QHash<QString, QString> values;
    QFile file(QStringLiteral(":/product/product.ini"));
    if (!file.open(QIODevice::ReadOnly)) return values;
    QString group;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        values.insert(group + QLatin1Char('/') + line.left(eq).trimmed(), value);
    }
    return values;
}

}  // namespace

const ProductSettings& ProductSettings::instance() {
    static const ProductSettings settings;
    return settings;
}

ProductSettings::ProductSettings() {
    const QHash<QString, QString> v = readSettings();
    m_tablePassword = v.value(QStringLiteral("table/password")).toLatin1();
    m_homePage = v.value(QStringLiteral("product/homepage"));
    m_marquee = v.value(QStringLiteral("product/marquee"));
    m_vendor = v.value(QStringLiteral("product/vendor"));
    m_aboutTitle = v.value(QStringLiteral("product/about_title"));
    m_aboutInfo = v.value(QStringLiteral("product/about_info"));
    m_aboutContact = v.value(QStringLiteral("product/about_contact"));
}

}  // namespace settings
