// The treemap of the directory-hog tool's tree, on a real temporary tree scanned with
// file rows and without: file kinds by name, the tile under a point, a click, the
// highlight of the selection (also of a file merged into its directory), zooming by
// keys and double click, the focus frame, Delete and the context menu, an index made on
// another thread, readable colours on a light and a dark palette, the legend, and what a
// screen reader is told.

#include "dirhog/dirtree.h"
#include "dirhog/filekinds.h"
#include "dirhog/treemapview.h"
#include "platform/eventpump.h"
#include "platform/fileservices.h"
#include "platform/tests/treefixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;
using zv::DirTreeNode;
using zv::FileKind;
using zv::test::TreeFixture;

Q_DECLARE_METATYPE(FileKind)

namespace
{

// A tree with one file of each kind big enough for a tile, a directory of tiny files
// that share its area, and a nested directory.
bool makeTree(TreeFixture &tree)
{
    bool made = tree.makeFile("archive.tar.gz", 250000) && tree.makeFile("big/video.mkv", 600000)
        && tree.makeFile("big/photo.jpg", 300000) && tree.makeFile("big/song.ogg", 150000)
        && tree.makeFile("docs/report.pdf", 200000) && tree.makeFile("docs/src/main.c", 120000)
        && tree.makeFile("docs/src/libz.so.1", 90000);
    for (int i = 0; i < 300; ++i)
        made = made && tree.makeFile("tiny/t" + QByteArray::number(i) + ".txt", 50);
    return made;
}

QPalette darkPalette()
{
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        palette.setColor(role, QColor(0x20, 0x22, 0x25));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QPalette lightPalette()
{
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Button})
        palette.setColor(role, QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::Base, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The tree of makeTree() scanned, with file rows or without, in a view 600 x 420.
struct ScannedTree {
    explicit ScannedTree(bool keepFiles, const QPalette &palette = lightPalette())
        : files(fixture.drives())
        , tree(files, pump, abortScan)
    {
        tree.setKeepFiles(keepFiles);
        ready = makeTree(fixture) && files.changeDir(u"C:\\"_s);
        if (ready)
            tree.scan();
        view.setPalette(palette);
        view.resize(600, 420);
        view.setTree(&tree);
    }
    bool show()
    {
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    // The node whose host path ends in `/relative`.
    DirTreeNode node(const QByteArray &relative) const
    {
        for (std::uint32_t f = 0; f < tree.files().size(); ++f) {
            if (tree.fileHostPath(f).endsWith('/' + relative))
                return DirTreeNode::file(f);
        }
        for (std::int32_t d = 0; d < std::int32_t(tree.dirCount()); ++d) {
            if (tree.hostPath(d).endsWith('/' + relative))
                return DirTreeNode::dir(d);
        }
        return {};
    }

    TreeFixture fixture;
    zv::FileServices files;
    zv::EventPump pump;
    bool abortScan = false;
    zv::DirTree tree;
    bool ready = false;
    zv::TreemapView view;
};

// The widget rectangle of the tile that stands for `node` itself, or an empty one.
QRect tileRect(const zv::TreemapView &view, DirTreeNode node)
{
    for (const zv::TreemapTile &tile : view.scene().tiles()) {
        if (view.scene().nodeOf(tile) == node && !view.scene().isOwnArea(tile))
            return tile.rect.toRect();
    }
    return {};
}

} // namespace

class TestTreemapView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsByName_data();
    void kindsByName();
    void sizeTexts_data();
    void sizeTexts();
    void tilesUnderPoints_data();
    void tilesUnderPoints();
    void clickSelectsAndTells();
    void selectionIsHighlighted();
    void zoomByKeysAndDoubleClick();
    void deleteAndContextMenu();
    void treeChangedLaysOutAgain();
    void indexMadeAhead_data();
    void indexMadeAhead();
    void readableOnBothPalettes_data();
    void readableOnBothPalettes();
};

void TestTreemapView::kindsByName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<FileKind>("kind");

    const std::pair<const char *, FileKind> rows[] = {
        {"photo.JPG", FileKind::Images},
        {"icon.svg", FileKind::Images},
        {"clip.mkv", FileKind::Video},
        {"movie.MP4", FileKind::Video},
        {"song.flac", FileKind::Audio},
        {"voice.ogg", FileKind::Audio},
        {"backup.tar.gz", FileKind::Archives},
        {"logs.zst", FileKind::Archives},
        {"bundle.xz", FileKind::Archives},
        {"pack.7z", FileKind::Archives},
        {"files.zip", FileKind::Archives},
        {"tool_1.0_amd64.deb", FileKind::Archives},
        {"tool-1.0.x86_64.rpm", FileKind::Archives},
        {"report.pdf", FileKind::Documents},
        {"notes.txt", FileKind::Documents},
        {"sheet.xlsx", FileKind::Documents},
        {"letter.odt", FileKind::Documents},
        {"book.epub", FileKind::Documents},
        {"main.c", FileKind::Code},
        {"Widget.CPP", FileKind::Code},
        {"header.h", FileKind::Code},
        {"build.sh", FileKind::Code},
        {"run.py", FileKind::Code},
        {"Makefile", FileKind::Code},
        {"libz.so", FileKind::Executables},
        {"libz.so.1.3", FileKind::Executables},
        {"main.o", FileKind::Executables},
        {"libfoo.a", FileKind::Executables},
        {"setup.exe", FileKind::Executables},
        {"8e921377fbf58ab9e575a1b8828716134581fc", FileKind::Other},
        {"data.qqzz", FileKind::Other},
        {"trailing.", FileKind::Other},
    };
    for (const auto &[name, kind] : rows)
        QTest::newRow(name) << QByteArray(name) << kind;
}

void TestTreemapView::kindsByName()
{
    QFETCH(QByteArray, name);
    QFETCH(FileKind, kind);

    // A fresh one answers from the database, the shared one mostly from what it keeps,
    // after the names of the other rows and a name of the same suffix in other case.
    static zv::FileKinds shared;
    zv::FileKinds fresh;
    QCOMPARE(fresh.kindOf(name), kind);
    QCOMPARE(shared.kindOf(name.toUpper()), shared.kindOf(name.toLower()));
    QCOMPARE(shared.kindOf(name), kind);
    QCOMPARE(shared.kindOf(name), kind);
}

void TestTreemapView::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("bytes") << qint64(512) << u"0.5 KB (512 bytes)"_s;
    QTest::newRow("one byte") << qint64(1) << u"0.0 KB (1 byte)"_s;
    QTest::newRow("KB") << qint64(309760) << u"302.5 KB (309,760 bytes)"_s;
    QTest::newRow("MB") << qint64(1288490) << u"1.2 MB (1,288,490 bytes)"_s;
    QTest::newRow("GB") << (qint64(3) << 30) << u"3.0 GB (3,221,225,472 bytes)"_s;
}

void TestTreemapView::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(zv::treemapSizeText(bytes), text);
}

void TestTreemapView::tilesUnderPoints_data()
{
    QTest::addColumn<bool>("keepFiles");
    QTest::newRow("file rows") << true;
    QTest::newRow("directories only") << false;
}

void TestTreemapView::tilesUnderPoints()
{
    QFETCH(bool, keepFiles);
    ScannedTree scanned(keepFiles);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    QCOMPARE(view.nodeAt(QPoint(300, 200)).isValid(), true); // lays the map out
    const zv::TreemapScene &scene = view.scene();
    QVERIFY(scene.tiles().size() > 4);

    // The centre of each file's tile is that file, and its tooltip tells its path and
    // size; without file rows, a directory's own files are its own area: the directory.
    const QRect big = tileRect(view, scanned.node("big"));
    QVERIFY(!big.isEmpty());
    if (keepFiles) {
        for (const char *name : {"big/video.mkv", "big/photo.jpg", "docs/report.pdf", "docs/src/main.c"}) {
            const DirTreeNode node = scanned.node(name);
            const QRect r = tileRect(view, node);
            QVERIFY2(!r.isEmpty(), name);
            QCOMPARE(view.nodeAt(r.center()), node);
            QVERIFY(view.toolTipAt(r.center()).startsWith(scene.pathOf(node) + u'\n'));
            QVERIFY(view.toolTipAt(r.center()).contains(zv::treemapSizeText(scene.sizeOf(node))));
        }
    } else {
        QCOMPARE(view.nodeAt(big.center()), scanned.node("big"));
        QCOMPARE(view.toolTipAt(big.center()),
            QFile::decodeName(scanned.fixture.path("big")) + u'\n' + zv::treemapSizeText(1050000));
    }
    // The strip along the top of the root's tile is the root.
    QCOMPARE(view.nodeAt(QPoint(200, 3)), DirTreeNode::dir(0));
    QCOMPARE(view.nodeAt(QPoint(300, view.mapRect().bottom() + 3)), DirTreeNode()); // the legend
    QVERIFY(view.toolTipAt(QPoint(300, view.mapRect().bottom() + 3)).isEmpty());
}

void TestTreemapView::clickSelectsAndTells()
{
    ScannedTree scanned(true);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    QVERIFY(scanned.show());
    QCOMPARE(view.accessibleName(), u"Treemap"_s);
    QVERIFY(view.accessibleDescription().isEmpty());

    QSignalSpy clicked(&view, &zv::TreemapView::nodeClicked);
    const DirTreeNode video = scanned.node("big/video.mkv");
    QTest::mouseClick(&view, Qt::LeftButton, {}, tileRect(view, video).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<DirTreeNode>(), video);
    QCOMPARE(view.selected(), video);
    const QString description = view.accessibleDescription();
    QVERIFY2(description.startsWith(QFile::decodeName(scanned.fixture.path("big/video.mkv")) + u", "_s),
        qPrintable(description));
    QVERIFY2(description.contains(u"585.9 KB (600,000 bytes)"_s), qPrintable(description));
    QVERIFY2(description.endsWith(u", Video"_s), qPrintable(description));

    // Selecting from outside tells the screen reader too, but emits no click.
    view.setSelected(scanned.node("docs"));
    QVERIFY(view.accessibleDescription().endsWith(u", directory"_s));
    QCOMPARE(clicked.count(), 1);
}

void TestTreemapView::selectionIsHighlighted()
{
    ScannedTree scanned(true);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    const QColor highlight = view.palette().color(QPalette::Highlight);
    QVERIFY(view.grab().toImage().pixelColor(0, 0) != highlight); // lays the map out

    const DirTreeNode photo = scanned.node("big/photo.jpg");
    const QRect r = tileRect(view, photo);
    QVERIFY(!r.isEmpty());
    const QPoint edge(r.left(), r.center().y());
    QVERIFY(view.grab().toImage().pixelColor(edge) != highlight);
    view.setSelected(photo);
    QCOMPARE(view.selectedTileRect().toRect(), r);
    const QImage shot = view.grab().toImage();
    for (const QPoint at : {edge, QPoint(r.right(), r.center().y()), QPoint(r.center().x(), r.top() + 1)})
        QCOMPARE(shot.pixelColor(at), highlight);
    // Within the outline, the tile keeps its own colour.
    QCOMPARE(shot.pixel(r.center()), zv::TreemapColors::forPalette(view.palette()).kind(FileKind::Images).rgb());

    // A file too small for a tile of its own: its directory's tile is highlighted.
    const DirTreeNode tiny = scanned.node("tiny/t3.txt");
    QVERIFY(tileRect(view, tiny).isEmpty());
    view.setSelected(tiny);
    QCOMPARE(view.selectedTileRect().toRect(), tileRect(view, scanned.node("tiny")));
    QCOMPARE(view.grab().toImage().pixelColor(tileRect(view, scanned.node("tiny")).topLeft()), highlight);

    // Zoomed into docs, a node elsewhere has no tile, and an ancestor of docs is all of it.
    view.setRoot(scanned.node("docs").index);
    view.setSelected(photo);
    QVERIFY(view.selectedTileRect().isEmpty());
    view.setSelected(DirTreeNode::dir(0));
    QCOMPARE(view.selectedTileRect().toRect(), view.mapRect());
}

void TestTreemapView::zoomByKeysAndDoubleClick()
{
    ScannedTree scanned(true);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    QVERIFY(scanned.show());
    QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.clearFocus();
    const QImage unfocused = view.grab().toImage();
    view.setFocus();
    QVERIFY(view.hasFocus());
    // The focus frame runs along the map's edges.
    const QImage focused = view.grab().toImage();
    if (qEnvironmentVariableIsSet("ZV_TREEMAP_SHOTS"))
        focused.save(qEnvironmentVariable("ZV_TREEMAP_SHOTS") + u"/treemap-focused.png"_s);
    int changed = 0;
    for (int x = 0; x < view.mapRect().width(); ++x)
        changed += focused.pixel(x, view.mapRect().bottom()) != unfocused.pixel(x, view.mapRect().bottom());
    QVERIFY2(changed > view.mapRect().width() / 3, qPrintable(QString::number(changed)));
    QSignalSpy rootChanged(&view, &zv::TreemapView::rootChanged);

    const DirTreeNode docs = scanned.node("docs");
    const DirTreeNode src = scanned.node("docs/src");
    view.setSelected(docs);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(view.root(), std::int32_t(docs.index));
    QCOMPARE(rootChanged.count(), 1);
    QCOMPARE(rootChanged.at(0).at(0).value<std::int32_t>(), std::int32_t(docs.index));
    QCOMPARE(view.scene().nodeOf(view.scene().tiles().front()), docs);
    // A file is not zoomed into.
    view.setSelected(scanned.node("docs/report.pdf"));
    QTest::keyClick(&view, Qt::Key_Enter);
    QCOMPARE(view.root(), std::int32_t(docs.index));

    // A double click on src's tile (its header strip, above its files).
    const QRect srcTile = tileRect(view, src);
    QVERIFY(!srcTile.isEmpty());
    const QPoint header(srcTile.center().x(), srcTile.top() + 4);
    QCOMPARE(view.nodeAt(header), src);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, header);
    QCOMPARE(view.root(), std::int32_t(src.index));

    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(view.root(), std::int32_t(docs.index));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCOMPARE(view.root(), 0);
    QTest::keyClick(&view, Qt::Key_Backspace); // nothing above the drive's root
    QCOMPARE(view.root(), 0);
    QCOMPARE(rootChanged.count(), 4);
}

void TestTreemapView::deleteAndContextMenu()
{
    ScannedTree scanned(true);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    QVERIFY(scanned.show());
    QSignalSpy deleteRequested(&view, &zv::TreemapView::deleteRequested);
    QSignalSpy menu(&view, &zv::TreemapView::contextMenuRequested);
    QSignalSpy clicked(&view, &zv::TreemapView::nodeClicked);

    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(deleteRequested.count(), 1);

    // A right click selects the tile under the mouse first.
    const DirTreeNode song = scanned.node("big/song.ogg");
    const QPoint at = tileRect(view, song).center();
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &byMouse);
    QCOMPARE(view.selected(), song);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(0).toPoint(), view.mapToGlobal(at));

    // The menu key: at the selected tile.
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&view, &byKey);
    QCOMPARE(menu.count(), 2);
    QVERIFY(tileRect(view, song).contains(view.mapFromGlobal(menu.at(1).at(0).toPoint())));
    QCOMPARE(view.selected(), song);
}

void TestTreemapView::treeChangedLaysOutAgain()
{
    ScannedTree scanned(true);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    const DirTreeNode big = scanned.node("big");
    view.setSelected(big);
    const QRect docsBefore = tileRect(view, scanned.node("docs"));

    // The biggest directory goes: the others take its room, and the selection goes.
    QVERIFY(scanned.tree.removeSubtree(std::int32_t(big.index)));
    view.treeChanged();
    QCOMPARE(view.nodeAt(QPoint(300, 200)).isValid(), true);
    QVERIFY(tileRect(view, big).isEmpty());
    QCOMPARE(view.selected(), DirTreeNode());
    const QRect docsAfter = tileRect(view, scanned.node("docs"));
    QVERIFY(docsAfter.width() * docsAfter.height() > 2 * docsBefore.width() * docsBefore.height());

    // A resize lays the map out at the new size.
    view.resize(300, 500);
    QCOMPARE(view.nodeAt(QPoint(150, 200)).isValid(), true);
    QCOMPARE(view.scene().tiles().front().rect, QRectF(QPointF(0, 0), QSizeF(view.mapRect().size())));
}

void TestTreemapView::indexMadeAhead_data()
{
    QTest::addColumn<bool>("keepFiles");
    QTest::newRow("file rows") << true;
    QTest::newRow("no file rows") << false;
}

// An index made on another thread shows what the view makes itself; one made of another
// tree is not taken for the tree set.
void TestTreemapView::indexMadeAhead()
{
    QFETCH(bool, keepFiles);
    ScannedTree scanned(keepFiles);
    QVERIFY(scanned.ready);
    const QImage expected = scanned.view.grab().toImage();
    const std::size_t tiles = scanned.view.scene().tiles().size();
    QVERIFY(tiles > 3);

    zv::TreemapIndex index;
    std::thread maker([&] { index = zv::TreemapIndex(&scanned.tree); });
    maker.join();
    zv::TreemapView ahead;
    ahead.setPalette(scanned.view.palette());
    ahead.resize(scanned.view.size());
    ahead.setTree(&scanned.tree, std::move(index));
    QCOMPARE(ahead.grab().toImage(), expected);
    QCOMPARE(ahead.scene().tiles().size(), tiles);

    ScannedTree other(!keepFiles);
    QVERIFY(other.ready);
    zv::TreemapView mixed;
    mixed.setPalette(scanned.view.palette());
    mixed.resize(scanned.view.size());
    mixed.setTree(&scanned.tree, zv::TreemapIndex(&other.tree));
    QCOMPARE(mixed.grab().toImage(), expected);
}

void TestTreemapView::readableOnBothPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("shot");
    QTest::newRow("light") << lightPalette() << u"light"_s;
    QTest::newRow("dark") << darkPalette() << u"dark"_s;
}

void TestTreemapView::readableOnBothPalettes()
{
    QFETCH(QPalette, palette);
    QFETCH(QString, shot);
    ScannedTree scanned(true, palette);
    QVERIFY(scanned.ready);
    zv::TreemapView &view = scanned.view;
    const QImage image = view.grab().toImage();
    if (qEnvironmentVariableIsSet("ZV_TREEMAP_SHOTS"))
        image.save(qEnvironmentVariable("ZV_TREEMAP_SHOTS") + u"/treemap-"_s + shot + u".png"_s);

    const zv::TreemapColors colors = zv::TreemapColors::forPalette(palette);
    // The picture is in the palette's colours: frames at the root's corner, a
    // directory's own area where the tiny files are, the label strip's background.
    QCOMPARE(image.pixelColor(0, 0), colors.frame);
    QCOMPARE(image.pixelColor(tileRect(view, scanned.node("tiny")).center()), colors.own);
    QCOMPARE(image.pixelColor(tileRect(view, scanned.node("docs")).topRight() + QPoint(-3, 3)), colors.header);
    QVERIFY(zv::contrastRatio(colors.frame, colors.own) >= 3);
    QVERIFY(zv::contrastRatio(colors.frame, colors.background) >= 3);
    QVERIFY(zv::contrastRatio(colors.label, colors.header) >= 4.5);
    QVERIFY(zv::contrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)) >= 4.5);
    // The kinds stand apart from each other and from the frames and areas around them.
    const auto apart = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >= 60;
    };
    for (int a = 0; a < zv::fileKindCount; ++a) {
        const QColor ca = colors.kind(FileKind(a));
        QVERIFY2(apart(ca, colors.frame) && apart(ca, colors.own) && apart(ca, colors.background),
            qPrintable(zv::fileKindName(FileKind(a))));
        for (int b = a + 1; b < zv::fileKindCount; ++b) {
            QVERIFY2(apart(ca, colors.kind(FileKind(b))),
                qPrintable(zv::fileKindName(FileKind(a)) + u" and "_s + zv::fileKindName(FileKind(b))));
        }
    }
    // The legend under the map shows every kind's colour.
    const QRect legend = view.legend()->geometry();
    QCOMPARE(legend.top(), view.mapRect().bottom() + 1);
    std::set<QRgb> legendColors;
    for (int y = legend.top(); y <= legend.bottom(); ++y) {
        for (int x = legend.left(); x <= legend.right(); ++x)
            legendColors.insert(image.pixel(x, y));
    }
    for (int k = 0; k < zv::fileKindCount; ++k)
        QVERIFY(legendColors.count(colors.kind(FileKind(k)).rgb()) > 0);
}

QTEST_MAIN(TestTreemapView)
#include "test_treemapview.moc"
