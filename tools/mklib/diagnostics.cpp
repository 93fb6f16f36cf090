/*
 * Keeps errors and warnings in two separate lists, putting the place before each text, or storing
 * the text alone when the place is empty.
 */
#include "tools/mklib/diagnostics.h"

namespace mklib {

void Diagnostics::error(const QString& where, const QString& text) {
    m_errors.append(message(where, text));
}

void Diagnostics::warning(const QString& where, const QString& text) {
    m_warnings.append(message(where, text));
}

QString Diagnostics::message(const QString& where, const QString& text) {
    return where.isEmpty() ? text : where + QStringLiteral(": ") + text;
}

}  // namespace mklib
