#pragma once

#include <QByteArray>
#include <QString>

namespace settings {

// The values that come with the product. They are compiled in; the table
// password is handed on and never logged or shown.
class ProductSettings {
public:
    static const ProductSettings& instance();

    QByteArray tablePassword() const { return m_tablePassword; }
    QString homePage() const { return m_homePage; }
    QString marquee() const { return m_marquee; }
    QString vendorLine() const { return m_vendor; }
    QString aboutTitle() const { return m_aboutTitle; }
    QString aboutInfo() const { return m_aboutInfo; }
    QString aboutContact() const { return m_aboutContact; }

private:
    ProductSettings();

    QByteArray m_tablePassword;
    QString m_homePage;
    QString m_marquee;
    QString m_vendor;
    QString m_aboutTitle;
    QString m_aboutInfo;
    QString m_aboutContact;
};

}  // namespace settings
