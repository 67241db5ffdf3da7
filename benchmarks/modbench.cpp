// Times the modified-files walk over a tree: the walk that lists every file dated
// between two days, its lines reaching the sorted list and its model while it runs as
// in the window, and the model told of all of them at the end. With --window the real
// window does the whole scan, offscreen.
//
//   zv_modbench [--window] DIR START END      (dates as yyyy-mm-dd, both included)

#include "common/entrytexts.h"
#include "common/services.h"
#include "common/tablistbox.h"
#include "modfiles/foundlines.h"
#include "modfiles/modifiedfileswindow.h"
#include "modfiles/modwalk.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/messageservice.h"
#include "platform/processsetup.h"
#include "toolruns.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

namespace
{

// The walk and the sorted list it fills, as the window has them, without the window.
std::size_t runModel(const QByteArray &dir, QDate start, QDate end)
{
    zv::FileServices fs({zv::Drive {'C', dir}});
    zv::ScriptedMessageService messages;
    zv::EventPump pump;
    zv::TabListBox list(nullptr, zv::LineList::Order::Sorted);
    zv::FoundLines found(list);
    found.setCapacity(zv::ModWalk::defaultCapacity);
    bool abortScan = false;
    zv::ModWalk walk(fs, messages, pump, found.found(), abortScan);
    walk.setRegional(zv::RegionalSettings::missing());
    walk.setRange([=] { return zv::DateRange {start, end}; });
    walk.setYield([&] {
        if (found.due())
            found.moveToList();
        pump.pump();
    });
    fs.changeDir(QStringLiteral("C:\\"));
    walk.walk();
    found.moveToList();
    return std::size_t(list.model()->rowCount());
}

// The whole scan of the window, offscreen.
std::size_t runWindow(const QByteArray &dir, QDate start, QDate end)
{
    bench::WindowServices machine(dir);
    zv::ModifiedFilesWindow frm(machine.services(), nullptr);
    frm.show();
    const zv::RegionalSettings &rs = zv::RegionalSettings::active();
    frm.findChild<QLineEdit *>(QStringLiteral("startDateEdit"))->setText(zv::shortDateText(start, rs));
    frm.findChild<QLineEdit *>(QStringLiteral("endDateEdit"))->setText(zv::shortDateText(end, rs));
    frm.scan();
    return frm.findChild<zv::TabListBox *>(QStringLiteral("resultList"))->count();
}

} // namespace

int main(int argc, char **argv)
{
    zv::prepareProcess();
    bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (window) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: zv_modbench [--window] DIR START END\n");
        return 2;
    }
    const QDate start = QDate::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
    const QDate end = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    if (!start.isValid() || !end.isValid()) {
        std::fprintf(stderr, "zv_modbench: dates are yyyy-mm-dd\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
    const std::size_t lines = window ? runWindow(argv[1], start, end) : runModel(argv[1], start, end);
    std::printf("%s: %zu lines in %.3f s\n", window ? "window scan" : "walk and sorted model", lines,
        timer.nsecsElapsed() / 1e9);
    return 0;
}
