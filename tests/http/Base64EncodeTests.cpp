// The encoder behind the proxy credentials: output, the room it demands, flags.
#include <gtest/gtest.h>

#include <string>

#include "GetDocumentFromURLUnit.h"

namespace {

// Byte i holds the value i; for example, Bytes(3) is the three bytes 0, 1 and 2.
std::string Bytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// The first output line for Bytes(57) and longer inputs: 57 bytes make 19 groups of four, exactly
// 76 characters.
const std::string Line76 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";

}  // namespace

// Each case first gives the encoder one less than the required room; it must fail, leave the
// length as it was and write nothing. With exactly the required room it must succeed and set the
// length to the number of characters written.
TEST(Base64Encode, OutputAndRequiredRoom)
{
    struct Case {
        std::string input;
        unsigned long flags;
        int required;  // the smallest capacity accepted
        std::string expected;
    };
    const Case cases[] = {
        {"", BASE64_FLAG_NOCRLF, 0, ""},
        {"f", BASE64_FLAG_NOCRLF, 4, "Zg=="},
        {"fo", BASE64_FLAG_NOCRLF, 4, "Zm8="},
        {"foo", BASE64_FLAG_NOCRLF, 4, "Zm9v"},
        {"foobar", BASE64_FLAG_NOCRLF, 8, "Zm9vYmFy"},
        {"\xff\xfe\x80", BASE64_FLAG_NOCRLF, 4, "//6A"},
        // Without padding the room asked for still has whole groups of four.
        {"f", BASE64_FLAG_NOCRLF | BASE64_FLAG_NOPAD, 4, "Zg"},
        {"fo", BASE64_FLAG_NOCRLF | BASE64_FLAG_NOPAD, 4, "Zm8"},
        {"fooba", BASE64_FLAG_NOCRLF | BASE64_FLAG_NOPAD, 8, "Zm9vYmE"},
        // Line breaks: 76 characters a line, and room for a CR LF per line.
        {"", 0, 2, ""},
        {Bytes(57), 0, 80, Line76},
        {Bytes(58), 0, 84, Line76 + "\r\nOQ=="},
        {Bytes(58), BASE64_FLAG_NOPAD, 84, Line76 + "\r\nOQ"},
        {Bytes(114), 0, 158, Line76 + "\r\n" + "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const BYTE* data = reinterpret_cast<const BYTE*>(c.input.data());
        const int length = static_cast<int>(c.input.size());
        char dest[300];
        // Fills the buffer with '#', so any byte the encoder writes can be seen.
        std::string(sizeof(dest), '#').copy(dest, sizeof(dest));

        // A case needing no room has no smaller capacity to try.
        if (c.required > 0) {
            int tooSmall = c.required - 1;
            EXPECT_FALSE(Base64Encode(data, length, dest, &tooSmall, c.flags));
            EXPECT_EQ(tooSmall, c.required - 1);
            EXPECT_EQ(std::string(dest, sizeof(dest)), std::string(sizeof(dest), '#')) << "nothing is written";
        }

        // With line breaks, 58 bytes need 20 groups, that is 80 characters, plus 2 for each of the
        // two lines: 84.
        int destLength = c.required;
        ASSERT_TRUE(Base64Encode(data, length, dest, &destLength, c.flags));
        EXPECT_EQ(std::string(dest, destLength), c.expected);
        // No terminating zero, nothing behind the characters.
        EXPECT_EQ(std::string(dest + destLength, 8), std::string(8, '#'));
    }
}

// Without line breaks, 192 bytes make 64 groups, exactly 256 characters. 193 bytes need 65 groups,
// that is 260 characters, which do not fit.
TEST(Base64Encode, CredentialsLimitIs192Bytes)
{
    // The fetch's case: padding kept, one line, 256 characters of room.
    struct Case {
        int bytes;
        bool accepted;
    };
    const Case cases[] = {{191, true}, {192, true}, {193, false}, {195, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string input(c.bytes, 'u');
        char dest[256];
        int destLength = sizeof(dest);
        EXPECT_EQ(Base64Encode(reinterpret_cast<const BYTE*>(input.data()), c.bytes, dest, &destLength, BASE64_FLAG_NOCRLF),
                  c.accepted);
        if (c.accepted) {
            // Padded length; for example, 191 bytes give (191 + 2) / 3 * 4 = 256.
            EXPECT_EQ(destLength, (c.bytes + 2) / 3 * 4);
        }
    }
}

// A null input, destination or length pointer each makes the call fail on its own.
TEST(Base64Encode, RefusesNullArguments)
{
    const BYTE data[] = {1, 2, 3};
    char dest[16];
    int destLength = sizeof(dest);
    EXPECT_FALSE(Base64Encode(nullptr, 3, dest, &destLength, 0));
    EXPECT_FALSE(Base64Encode(data, 3, nullptr, &destLength, 0));
    EXPECT_FALSE(Base64Encode(data, 3, dest, nullptr, 0));
    // The failed calls left the length the caller passed unchanged.
    EXPECT_EQ(destLength, static_cast<int>(sizeof(dest)));
}
