/*
 * Checks a field's type code and size byte against what each type allows, and words a mismatch as
 * a phrase that a caller can build into its error message.
 */
#include "library/paradox_types.h"

namespace library {

int paradoxFixedSize(ParadoxType type) {
    switch (type) {
        case ParadoxType::Date:
        case ParadoxType::Long:
        case ParadoxType::Time:
        case ParadoxType::AutoInc:
            return 4;
        case ParadoxType::Short:
            return 2;
        case ParadoxType::Currency:
        case ParadoxType::Number:
        case ParadoxType::Timestamp:
            return 8;
        case ParadoxType::Logical:
            return 1;
        default:
            return 0;
    }
}

QString paradoxDescriptorProblem(int code, int size) {
    switch (code) {
        case 0x01:
        case 0x18:
            return size >= 1 ? QString() : QStringLiteral("a text field of length 0");
        case 0x0C:
            // One byte more than the minimum of the other blob types: beside the 10-byte tail, a
            // memo needs a leader of at least 1 byte.
            return size >= 11 && size <= 250 ? QString()
                                             : QStringLiteral("a memo field of size %1").arg(size);
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
            return size >= 10 && size <= 250 ? QString()
                                             : QStringLiteral("a blob field of size %1").arg(size);
        // The size byte counts decimals here, so 0 is allowed.
        case 0x17:
            return size <= 32 ? QString()
                              : QStringLiteral("a BCD field with %1 decimals").arg(size);
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x09:
        case 0x14:
        case 0x15:
        case 0x16: {
            // The labels above are exactly the types with a nonzero fixed size, so a Short (0x03)
            // of size 4 fails against 2.
            const int expected = paradoxFixedSize(ParadoxType(code));
            return size == expected
                       ? QString()
                       : QStringLiteral("a field of type %1 and size %2").arg(code).arg(size);
        }
        default:
            return QStringLiteral("the unknown field type %1").arg(code);
    }
}

}  // namespace library
