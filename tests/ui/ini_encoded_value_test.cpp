#include "ui/ini_encoded_value.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>
#include <fstream>
#include <string>

namespace tarvo::test {
namespace {

// Whether Qt's own INI reader turns any value of `ini` into something other than text.
bool qt_decodes_a_value(const std::string& ini) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.conf"));
    std::ofstream(path.toStdString(), std::ios::binary) << ini;
    const QSettings file(path, QSettings::IniFormat);
    for (const QString& key : file.allKeys()) {
        const int type = file.value(key).metaType().id();
        if (type != QMetaType::QString && type != QMetaType::QStringList) return true;
    }
    return false;
}

TEST(IniEncodedValue, EverySpellingOfAnEncodedValueIsFoundAndPlainTextIsNot) {
    const std::pair<const char*, bool> cases[] = {
        {"[form]\nspeed=3\nfolder=/home/me/alerts@2x/\noutput_name=a @ b.webm\n", false},
        {"a=@@Rect(1 2 3 4)\n", false},  // a text that starts with "@", as the window writes it
        {"a=\\x40\\x40Rect(1 2 3 4)\n", false},
        {"a=\\\"@Rect(1 2 3 4)\n", false},
        {"a=\"x, \"@Rect(1 2 3 4)\n", false},
        {"a=x\\\n@Rect(1 2 3 4)\n", false},
        {"a=\"x\n@Rect(1 2 3 4)\"\n", false},
        {"a=x\"\nb=@Rect(1 2 3 4)\n", false},  // the open quote holds the next line
        {"; a=@Rect(1 2 3 4)\n", false},
        {"a=x;b=@Rect(1 2 3 4)\n", false},
        {"a=@Rect(1 2 3 4)\n", true},
        {"[form]\r\nspeed=1\r\nx=@ByteArray(abc)\r\n", true},
        {"a=  \"@Rect(1 2 3 4)\"\n", true},
        {"a=\"\"@Rect(1 2 3 4)\n", true},
        {"a=\\x40Rect(1 2 3 4)\n", true},
        {"a=\\x10040Rect(1 2 3 4)\n", true},  // an escape's value is cut to 16 bits
        {"a=\\100Rect(1 2 3 4)\n", true},     // octal
        {"a=x, @Rect(1 2 3 4)\n", true},      // an element of a list
        {"a=x,\"@Rect(1 2 3 4)\"\n", true},
        {"a=\\\n@Rect(1 2 3 4)\n", true},  // a line carried on
        {"a=x\rb=@Rect(1 2 3 4)\n", true},
        {"a=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", true},
        // UTF-8 as the reader decodes it: a byte order mark stands for nothing, and an
        // unfinished character lets an escape after it come first.
        {"a=\xEF\xBB\xBF@Rect(1 2 3 4)\n", true},
        {"a=\"\",\xEF\xBB\xBF@Rect(1 2 3 4)\n", true},
        {"a=\xC3\\x40\\x52\\x65\\x63\\x74\\x28\\x31\\x20\\x32\\x20\\x33\\x20\\x34\\x29\n", true},
        {"a=\xC3\xA9t\xC3\xA9 @2x\n", false},
        // A whole character before the "@" is the value's first: names in other scripts.
        {"output_name=\xD0\x92\xD1\x81\xD1\x82\xD1\x80\xD0\xB5\xD1\x87\xD0\xB0@\xD0\xBE\xD1\x84\n",
         false},
        {"a=\xC3\xA9@x\n", false},
        {"a=\xF0\x9F\x8E\xAC@final.webm\n", false},
    };
    for (const auto& [ini, encoded] : cases) {
        EXPECT_EQ(ini_holds_encoded_value(ini), encoded) << ini;
        // What Qt decodes, the check must find.
        // Each case as Qt itself reads it, so the table cannot drift from the reader.
        EXPECT_EQ(qt_decodes_a_value(ini), encoded) << ini;
    }
    // Text for Qt, but no file of the window's holds it (a lone "@" is written "@@"): a
    // doubtful case counts as encoded.
    EXPECT_TRUE(ini_holds_encoded_value("a=@\n"));
    EXPECT_TRUE(ini_holds_encoded_value("a=@"));
}

}  // namespace
}  // namespace tarvo::test
