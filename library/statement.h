#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace library {

// What a query on the content table asks for: a kind and one parameter
// value. It is a value, never query text, so no parameter can change what
// the query does.
class Statement {
public:
    enum class Kind { TitleEquals, TitleLike, ContentScan };

    // All fields of the records whose Title equals `title`, byte for byte.
    static Statement titleEquals(QByteArray title);
    // All fields of the records whose Title matches `pattern` by LIKE: '%'
    // any run of characters, '_' exactly one character, everything else
    // itself, case-sensitive. A character is one GBK character: a lead byte
    // 0x81..0xFE with its trail byte counts as one.
    static Statement titleLike(QByteArray pattern);
    // Title, filepath and memo of every record.
    static Statement contentScan();

    Kind kind() const { return m_kind; }
    const QByteArray& parameter() const { return m_parameter; }

    // Whether a record with this Title belongs to the result. A blank Title
    // (isNull) matches no condition, as a blank field compares in SQL.
    bool matchesTitle(QByteArrayView title, bool isNull) const;

    // LIKE as described at titleLike().
    static bool like(QByteArrayView text, QByteArrayView pattern);

private:
    Statement(Kind kind, QByteArray parameter) : m_kind(kind), m_parameter(std::move(parameter)) {}

    Kind m_kind;
    QByteArray m_parameter;
};

}  // namespace library
