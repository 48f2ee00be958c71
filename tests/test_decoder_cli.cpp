// "stationctl panel decode / panel encode" on the fixture panels, run as the panel author runs
// them.
#include <gtest/gtest.h>

#include "support/toolrun.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Builds the path of a test panel by joining the PANEL_FIXTURES_DIR build macro, a slash and the
// UTF-8 file name; the names hold Cyrillic letters and square brackets, so they go through
// fromUtf8 rather than a Latin-1 conversion.
QString Fixture(const char* name) {
    return QString(PANEL_FIXTURES_DIR) + '/' + QString::fromUtf8(name);
}

// The line of the listing that names the element.
QString LineOf(const QString& out, const QString& element) {
    // Returns the first line that contains the element name anywhere in it, or an empty string
    // when none does, so a missing element makes the caller's endsWith or startsWith check fail
    // rather than crash.
    for (const QString& line : out.split('\n')) {
        if (line.contains(element)) return line;
    }
    return {};
}

TEST(PanelDecodeCommand, ListsEveryBoundElementWithItsValue) {
    // The packet is hex text joined from two pieces, followed by space-separated groups, so the
    // command must accept spaces inside a packet argument for the exit code to be 0.
    const QString packet = "9301350190007D0000009641AC0000449A40003F000000DEADBEEF" +
                           QString("76312E322E332D72") + " 18 02 010000000000 00";
    // Besides the fixture and the packet, a third argument in the zero: form is passed; the
    // summary below is checked only for the first packet.
    const ToolRun run =
        Stationctl({"panel", "decode", Fixture("Шкаф[A1B2C3].pnlx"), packet, "zero:050000000000"});
    // ASSERT stops the test here so the text checks never run against the output of a failed run;
    // stderr is printed to show why it failed.
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains(U("Пакет 1: 44 байта, идентификатор 010000000000, состояние 1 "
                           "(авария), интервал 24 ч, элементов: 16")))
        << run.out.toStdString();
    struct Case {
        const char* element;
        const char* value;
    };
    const Case cases[] = {
        {"Давление на выходе", "«4,00»"},
        {"Режим работы шкафа", "«Автоматический», цвет 65280 ($00FF00)"},
        {"Насос 1 в работе", "вкл"},
        {"Мощность насоса 1", "«6,984875»"},
        {"Автозапуск после пропадания сети", "не отмечен"},
        {"Уставка давления", "0,00"},
    };
    // Each listing line must end with the formatted value: a decimal comma, captions in
    // guillemets, and a colour given both in decimal and as $-hex.
    for (const Case& c : cases) {
        EXPECT_TRUE(LineOf(run.out, U(c.element)).endsWith(U(c.value)))
            << c.element << ": " << LineOf(run.out, U(c.element)).toStdString();
    }
}

TEST(PanelDecodeCommand, ReportsBadInputAndDecodingFailures) {
    // "01XZ" is not hex, so the command ends with code 2 and an error about hex input; code 2
    // means bad arguments, while code 1 below means decoding itself failed.
    const ToolRun bad = Stationctl({"panel", "decode", Fixture("Шкаф[A1B2C3].pnlx"), "01XZ"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(U("шестнадцатеричной"))) << bad.err.toStdString();

    const ToolRun wrong =
        Stationctl({"panel", "decode", Fixture("Щит учёта[7E57AB].pnlx"), "zero:020000000000"});
    // A decoding failure gives code 1 with Panel_WrongClass on stderr, yet stdout still lists the
    // elements decoded before the failure.
    EXPECT_EQ(wrong.code, 1);
    EXPECT_TRUE(wrong.err.contains("Panel_WrongClass")) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.out.contains(U("Компонент"))) << "values up to the failure are listed";
}

TEST(PanelEncodeCommand, SetsEditorsByNameAndPrintsTheCommand) {
    // Arguments are the button caption, then name=value pairs; values may be written with a dot or
    // a comma, as an option's caption, or as "нет".
    const ToolRun run =
        Stationctl({"panel", "encode", Fixture("Шкаф[A1B2C3].pnlx"), U("Записать уставки"),
                    U("Уставка давления=12.5"), U("Режим работы=Дистанционный"),
                    U("Автозапуск после пропадания сети=нет"), U("Широта объекта=-55,45")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    // The first output line is the whole command as a single hex string; the per-field breakdown
    // and the byte total come after it.
    EXPECT_EQ(lines.value(0), "05A11A2B04E23FA00000F2EF0002");
    EXPECT_TRUE(LineOf(run.out, U("Уставка давления")).startsWith(U("байт 3..4      04E2")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(U("всего 14 байт")));

    struct Case {
        const char* name;
        QStringList args;
        const char* error;
    };
    // Each bad argument must give code 2 and a message on stderr; for an unknown button, the
    // message names the button the panel does have, by caption and by component name.
    const Case cases[] = {
        {"unknown button", {U("Нет такой")}, "«Записать уставки» (BitBtn_Send)"},
        {"unknown editor", {U("Записать уставки"), U("Нет=1")}, "не найден"},
        {"not an editor",
         {U("Записать уставки"), U("Давление на выходе=1")},
         "не является редактором"},
        {"not a number",
         {U("Записать уставки"), U("Уставка давления=много")},
         "не является числом"},
    };
    for (const Case& c : cases) {
        const ToolRun failed =
            Stationctl(QStringList{"panel", "encode", Fixture("Шкаф[A1B2C3].pnlx")} + c.args);
        EXPECT_EQ(failed.code, 2) << c.name;
        EXPECT_TRUE(failed.err.contains(U(c.error))) << c.name << ": " << failed.err.toStdString();
    }
}

}  // namespace
