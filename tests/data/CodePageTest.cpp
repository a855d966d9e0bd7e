// Field texts to and from the single-byte code pages: the word-at-a-time
// paths for plain characters must give what the character-by-character
// conversion gives, wherever the accented letters fall and whatever the
// length of the text and of the field.
#include "data/CodePage.h"

#include <gtest/gtest.h>

using namespace data;

TEST(CodePage, FieldTextsConvertTheSameWhereverAccentsFall) {
    const QString accents = QStringLiteral("ñÑáéíóúüÜ€");
    for (cp::CodePage page : {cp::CodePage::Cp1252, cp::CodePage::Cp850, cp::CodePage::Cp437}) {
        for (int length = 0; length <= 21; ++length) {
            for (int at = -1; at < length; ++at) {   // -1: plain text only
                QString text;
                for (int k = 0; k < length; ++k)
                    text += k == at ? accents[(k + length) % accents.size()] : QChar('A' + (k * 7 + length) % 26);
                const QByteArray expected = cp::encode(text, page);
                for (int width : {length, length + 3, std::max(0, length - 2)}) {
                    QByteArray field(width + 2, '#');
                    const int n = cp::encodeInto(text, page, field.data() + 1, width);
                    ASSERT_EQ(n, std::min(length, width));
                    EXPECT_EQ(field.mid(1, n), expected.left(n)) << text.toStdString() << " width " << width;
                    EXPECT_EQ(field[0], '#');
                    EXPECT_EQ(field.mid(1 + n), QByteArray(width + 1 - n, '#'));
                }
                QString decoded = QStringLiteral("previo");
                cp::decodeInto(decoded, expected.constData(), static_cast<int>(expected.size()), page);
                EXPECT_EQ(decoded, cp::decode(expected.constData(), static_cast<int>(expected.size()), page));
            }
        }
    }
}
