#include "library/table_session.h"

namespace library {

void TableSession::addPassword(const QByteArray& password) {
    if (!password.isEmpty() && !m_passwords.contains(password)) m_passwords.append(password);
}

}  // namespace library
