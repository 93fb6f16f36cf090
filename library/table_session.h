#pragma once

#include <QByteArray>
#include <QList>

namespace library {

// The program's one database session: the passwords that opening an
// encrypted table may use. Registered at start-up; no open ever asks the
// user for one.
class TableSession {
public:
    void addPassword(const QByteArray& password);
    const QList<QByteArray>& passwords() const { return m_passwords; }

private:
    QList<QByteArray> m_passwords;
};

}  // namespace library
