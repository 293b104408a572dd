/*
 * A table-driven Qt Test that renders small HTML strings and compares the text of their body with
 * the text expected. Qt Test calls each data function before the slot of the same name, then calls
 * that slot once for each row the function added. Every row carries two strings, the page and its
 * expected text, and the slots share one check that renders the first and compares the result with
 * the second. The columns have to exist before a row is added, so each data function declares them
 * first. A new case is therefore just a new row in the table whose subject it belongs to.
 */
#include "PageRenderer.h"

#include <QTest>

// The body's innerText for small pages, as Chromium gives it with script off and no
// sub-resources loaded.
class TestInnerText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds a table by its name, the slot's name plus _data, so the two must be renamed
    // together. A slot left without its table would run once with no row, and fetching the columns
    // in it would abort the run.
    void lineBreaks_data();
    void lineBreaks();
    void whiteSpace_data();
    void whiteSpace();
    void tables_data();
    void tables();
    void hiddenContent_data();
    void hiddenContent();
    void pageStyleSheets_data();
    void pageStyleSheets();
    void replacedAndFormContent_data();
    void replacedAndFormContent();

private:
    // These two stay out of the private slots section because Qt Test runs each private slot there
    // as a test of its own.
    static void addColumns();
    static void check();
};

// The names and the type given here must match what check() fetches, and each row streams its
// values in this order, page first. Plain string literals reach a QString column through a UTF-8
// conversion, so this source has to be saved and compiled as UTF-8 for the Chinese, Greek and
// emoji rows to mean what they show.
void TestInnerText::addColumns()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
}

// QVERIFY and QCOMPARE return from the function they stand in when they fail. Here that leaves
// only check(), so a slot that did more work after calling it would carry on after a failure. A
// failure is reported at a line in this function whatever the table, so the row's name is what
// tells which page went wrong.
void TestInnerText::check()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The bytes are UTF-8 and the encoding passed along says so, which keeps non-ASCII rows from
    // depending on any guess about the charset.
    const RenderedPage page = renderPage(html.toUtf8(), "utf-8");
    // Checked on its own because an empty text can be a right answer: the row whose body is shown
    // as a column expects an empty string, and a page with no body at all should not pass for it.
    QVERIFY(page.hasBody);
    QCOMPARE(page.bodyText, expected);
}

// These rows pin how boxes turn into line feeds. A block asks for one break before and after it
// and a paragraph for two. Adjacent requests merge into the largest instead of adding up, and
// requests at the very start or end of the text are dropped. A br is different: it is a line feed
// of its own and always counts.
void TestInnerText::lineBreaks_data()
{
    addColumns();
    QTest::newRow("two breaks around a paragraph") << "a<p>b</p>c"
                                                   << "a\n\nb\n\nc";
    QTest::newRow("one break around a block") << "a<div>b</div>c"
                                              << "a\nb\nc";
    // Between a and b stand the paragraph's end (two breaks), its div's end (one) and the next
    // div's start (one). The largest is taken, so two line feeds come out, not four.
    QTest::newRow("runs of required breaks merge to the largest")
        << "<div><p>a</p></div><div>b</div>"
        << "a\n\nb";
    QTest::newRow("no breaks at the very start and end") << "<p>a</p>"
                                                         << "a";
    QTest::newRow("br is a line feed") << "a<br>b<br><br>c"
                                       << "a\nb\n\nc";
    // The br gives one line feed and the break between the paragraphs gives two. They add up to
    // three, since only required breaks merge with each other.
    QTest::newRow("br next to a paragraph break adds to it") << "<p>a<br></p><p>b</p>"
                                                             << "a\n\n\nb";
    // A heading asks for one break like other blocks. Only p gets two, which is why T and one are
    // on neighbouring lines with no empty line between.
    QTest::newRow("headings and lists are blocks") << "<h1>T</h1><ul><li>one</li><li>two</li></ul>"
                                                   << "T\none\ntwo";
    // Four requests of one break each merge to a single line feed, and the lone space in the
    // second div collapses away, so it does not split the run of requests.
    QTest::newRow("empty blocks give nothing") << "a<div></div><div> </div>b"
                                               << "a\nb";
    QTest::newRow("inline elements do not break") << "a<span>b</span><b>c</b>"
                                                  << "abc";
    QTest::newRow("inline-block does not break") << "a<button>b</button>c"
                                                 << "abc";
    QTest::newRow("floated element breaks") << "a<span style='float:left'>b</span>c"
                                            << "a\nb\nc";
    QTest::newRow("-webkit-box is a block whose children stay inline")
        << "<div style='display:-webkit-box'>moderate<b>contact</b>home</div>x"
           "<span style='display:-webkit-inline-box'>a</span>y"
        << "moderatecontacthome\nxay";
    // The line feed between the two spans vanishes although pre-wrap would keep it, so the text is
    // ab on one line. The last box holds nothing but a kept line feed, and it adds no line between
    // cd and e.
    QTest::newRow("-webkit-box: white space alone among its children makes no box, even kept")
        << "<!doctype html><div style='display:-webkit-box;white-space:pre-wrap'><span>a</span>\n"
           "<span>b</span></div><span style='display:-webkit-inline-box'><span>c</span> "
           "<span>d</span></span><div style='display:-webkit-box;white-space:pre'>\n</div>e"
        << "ab\ncd\ne";
    QTest::newRow("flex items are blocks") << "<div style='display:flex'><span>a</span>"
                                              "<span>b</span></div>"
                                           << "a\nb";
    // Only text made wholly of white space is dropped. The f at the end has spaces on both sides
    // in the same text, so it becomes an item of its own with both kept under pre. White space
    // inside display: contents is judged as if it stood directly in the container.
    QTest::newRow("white space alone in a flex or grid container makes no box, even kept")
        << "<!doctype html><div style='display:flex;white-space:pre'><span>a</span>\n<span>b</span>"
           "</div><div style='display:grid;white-space:pre-wrap'>  <span>c</span>  </div>x<div "
           "style='display:flex;white-space:pre'><div style='display:contents'> <span>d</span> "
           "</div>\n<span>e</span> f </div>"
        << "a\nb\nc\nx\nd\ne\n f ";
    QTest::newRow("white space alone in display: contents in a table part or a flex container")
        << "<!doctype html><table style='display:table-cell;white-space:pre-wrap'><tr "
           "style='display:contents'>\n</tr></table>x<div "
           "style='display:flex;white-space:pre'><span "
           "style='display:contents'>\n</span></div>y"
        << "x\ny";
    // The two breaks belong to the p element and not to its display: the inline and the
    // inline-block paragraph both get them. Shown as cells, d and e follow the table rules
    // instead, with one tab between them and no breaks of their own.
    QTest::newRow("a paragraph takes two breaks whatever its display but a row's or a cell's")
        << "x<p style='display:inline'>a</p>b<span><p style='display:inline-block'>c</p></span>"
           "<div style='display:table-row'><p style='display:table-cell'>d</p>"
           "<p style='display:table-cell'>e</p></div>"
        << "x\n\na\n\nb\n\nc\n\nd\te";
    // The run before the paragraph collapses to one space and stays, as A is on the same line
    // before the two breaks. After b the space inside the paragraph stays as well, and the one
    // before c collapses into it, so c starts its line without a space.
    QTest::newRow("an inline paragraph: white space before its breaks stays if its line does")
        << "A\n\t<p style='display:inline'>b </p> c"
        << "A \n\nb \n\nc";
    // The first dialog is out of the flow, so it sits on its own line even with display: inline,
    // and the space after s is kept. The second is made static, so its row group joins the line
    // and gives myz.
    QTest::newRow("a dialog is placed absolutely unless the page says otherwise")
        << "s <dialog style='display:inline'>x</dialog> m"
           "<dialog style='display:table-row-group;position:static'>y</dialog>z"
        << "s \nx\nmyz";
    QTest::newRow("fieldset and details shown inline are inline-blocks")
        << "<fieldset style='display:inline'>😷\n</fieldset>运动<details open "
           "style='display:inline'>a </details>b<details open style='display:ruby-text'>c<table>"
           "</table>d</details>"
        << "😷运动abc\nd";
    // The button asks for no break although its display is table-caption, giving bcd on one line.
    // The select still lists its option under table-column, where an ordinary element would show
    // nothing.
    QTest::newRow("a legend is a block, controls keep their box under table displays")
        << "a<legend style='display:inline'>l</legend>b<button style='display:table-caption'>c"
           "</button>d<select style='display:table-column'><option>o</select>e"
        << "a\nl\nbcd\no\ne";
}

void TestInnerText::lineBreaks()
{
    check();
}

// These rows cover which spaces survive and how letters change case. White space collapses across
// element borders, as if the inline text of a block were one string, so many rows split a run over
// several elements. The case rows depend on the same view: where a word starts is decided by the
// text before it, often from another element.
void TestInnerText::whiteSpace_data()
{
    addColumns();
    QTest::newRow("runs collapse to one space") << "a  \t\n b"
                                                << "a b";
    QTest::newRow("spaces at line start and end go") << "<div>  a  </div><div> b </div>"
                                                     << "a\nb";
    QTest::newRow("collapsing crosses inline elements") << "a <b> b</b> <i> c </i>"
                                                        << "a b c";
    QTest::newRow("space before a line break goes") << "a <br> b"
                                                    << "a\nb";
    QTest::newRow("hidden element between spaces") << "a <span hidden>x</span> b"
                                                   << "a b";
    QTest::newRow("no-break space stays") << "a&nbsp;&nbsp;b&nbsp;"
                                          << "a\u00a0\u00a0b\u00a0";
    QTest::newRow("zero-width no-break space is text, first on a line too")
        << "<p>&#xFEFF;x</p><p>y &#xFEFF;z</p><b style=text-transform:uppercase>&#xFEFF;w</b>"
        << QStringLiteral("\ufeffx\n\ny \ufeffz\n\n\ufeffW"); // not via fromUtf8(), which drops it
    // The HTML parser counts a form feed as white space but CSS does not collapse it. Alone at the
    // start of a block it makes no text, yet in front of z it stays in the output, both when it
    // stands in an inline of its own and when it is in the same text as z.
    QTest::newRow("white space first in a block makes no text, form feeds included")
        << "<p>\f</p>x<div>\f<b>y</b></div><b>\f</b>z<p>\f z</p>"
        << "x\ny\n\fz\n\n\f z";
    QTest::newRow("pre keeps everything") << "<pre>  a\n\tb  </pre>"
                                          << "  a\n\tb  ";
    // The HTML parser itself drops a line feed right after the pre start tag, so this one never
    // becomes text. Any later line feed in a pre is kept.
    QTest::newRow("pre drops its first line feed") << "<pre>\nx</pre>"
                                                   << "x";
    QTest::newRow("listing and plaintext keep white space")
        << "<listing>a  b</listing><plaintext>c  d"
        << "a  b\nc  d";
    QTest::newRow("pre-line keeps line breaks only")
        << "<div style='white-space:pre-line'>a   b\n  c</div>"
        << "a b\nc";
    QTest::newRow("line break between Chinese characters is a space") << "<p>严重地图\n严重建议</p>"
                                                                      << "严重地图 严重建议";
    QTest::newRow("line break with spaces and an emoji between Chinese characters")
        << "<p>中 \n\t文😷\n中</p>"
        << "中 文😷 中";
    QTest::newRow("line break next to a zero-width space goes") << "<p>中\n\u200b文</p>"
                                                                << "中\u200b文";
    // The line feed goes whether the zero-width space stands before or after it, also across an
    // element border. In the third paragraph a space comes before the line feed, and that space
    // stays.
    QTest::newRow("line break next to a zero-width space across elements")
        << "<p>a&#8203;\n<b>x</b><p>a\n<b>&#8203;x</b><p>a <b>\n</b>&#8203;x"
           "<p>a&#8203;<b> </b>\nx"
        << "a\u200bx\n\na\u200bx\n\na \u200bx\n\na\u200bx";
    QTest::newRow("line break between Latin letters is a space") << "<p>ab\ncd</p>"
                                                                 << "ab cd";
    QTest::newRow("line break at an element edge stays a space")
        << "<p><span>中文</span>\n<span>汉字</span></p>"
        << "中文 汉字";
    QTest::newRow("space next to an image stays") << "<p><img src=x> a</p>"
                                                  << " a";
    QTest::newRow("text-transform applies") << "<span style='text-transform:uppercase'>ab</span>"
                                            << "AB";
    QTest::newRow("upper and lower case follow a Turkish lang")
        << "<p lang=tr style='text-transform:uppercase'>istanbul İi<span lang=en>i</span></p>"
           "<p style='text-transform:lowercase' lang=tr-TR>İI</p>"
           "<p style='text-transform:lowercase'>İI</p>"
        << "İSTANBUL İİI\n\niı\n\ni̇i";
    // The marks never show up in the text but still count as neighbours of the white space. Around
    // x the space before the closing mark and the space after it do not collapse into one, so two
    // come out before b.
    QTest::newRow("white space next to the quotation marks of q stays")
        << "< <q></q>|<q>\n</q>|a<q> x </q> b"
        << "< | |a x  b";
    // Inside the i the page removes the opening mark, so the space after c and the one before y
    // touch and collapse to one. The q before it keeps its marks and shows two spaces on each side
    // of x.
    QTest::newRow("the quotation marks of q stay in any display, unless the page takes them")
        << "<style>i q::before{content:none}</style><q style='float:left'> </q>a <q "
           "style='display:inline-block'> x </q> b<i>c <q> y</q></i>"
        << " \na  x  bc y";
    // The side matters: a line feed after the wbr disappears, giving m☀, while one before it
    // becomes a space. Ordinary spaces on both sides of a wbr still collapse to one.
    QTest::newRow("wbr takes a line break of the source right after it away")
        << "<p>m<wbr>\n☀<p>m\n<wbr>☀<p>m <wbr> x"
        << "m☀\n\nm ☀\n\nm x";
    // The declaration is invalid and ignored, so the earlier capitalize stands and e becomes E.
    // The @supports test is false for the same reason and b stays visible.
    QTest::newRow("text-transform: full-width is not taken")
        << "<style>@supports (text-transform: full-width){b{display:none}}</style>"
           "<i style='text-transform:capitalize;text-transform:full-width'>e</i><b>b</b>"
        << "Eb";
    QTest::newRow("capitalize: no word starts after an apostrophe or underscore")
        << "<p style='text-transform:capitalize'>o'neil mcdonald's snake_case</p>"
        << "O'neil Mcdonald's Snake_case";
    QTest::newRow("capitalize: a word starts after Chinese, a dot or a <")
        << "<p style='text-transform:capitalize'>数据for ４５６&lt;x a.b.c 2.5x</p>"
        << "数据For ４５６<X A.B.C 2.5x";
    // The digraph ǆ has a titlecase form, ǅ, distinct from its uppercase Ǆ. Capitalizing with a
    // plain uppercase mapping would give the wrong one.
    QTest::newRow("capitalize: titlecase, and a zero-width space separates words")
        << "<p style='text-transform:capitalize'>a&#8203;moderate ǆungla</p>"
        << "A\u200bModerate ǅungla";
    // The letter s stays small because the last text before it, ab, ends in a letter, even though
    // a block lies between. D is a capital because c is followed by a space, and F because an
    // image follows e. Outside the inline, h and i each start afresh.
    QTest::newRow("capitalize: after a block in an inline, words go on from its last text")
        << "<div style='text-transform:capitalize'><s>x<ul><li>ab</ul>s<div>c </div>d"
           "<div>e<img></div>f<div></div>g</s><div>h</div>i</div>"
        << "X\nAb\ns\nC\nD\nE\nF\nG\nH\nI";
    // Text before a letter counts even from another box: today follows login and stays small,
    // while ef follows the dot of the selected option and is capitalized. The cd after the input
    // stays small too. Compare o'neil in an earlier row: there the apostrophe starts no word, but
    // here neil is in an element of its own and gets its capital.
    QTest::newRow("capitalize: words go on from the last text before, in whatever box it is")
        << "<!doctype html><p style='text-transform:capitalize'><span "
           "style='display:inline-block'>login</span>today<button>update</button>snake<math><mn>2"
           "</mn></math>home<span style='float:left'>aqi</span>index<b><span "
           "style='display:table-row'>aqi</span>index</b> o'<b>neil</b> <input value=ab>cd<select>"
           "<option>x<option selected>a.</select>ef <q>gh</q>ij<span "
           "style='position:absolute'>k</span></p>"
        << "Logintodayupdatesnake\n2\nhome\nAqi\nindexAqiindex O'Neil cd\nx\na.\nEf Ghij\nk";
    QTest::newRow("capitalize: a box's start, a box without text and a br start a word")
        << "<!doctype html><p style='text-transform:capitalize'>and<label "
           "style='float:left'>phone<input type=checkbox></label>level<img>no <span "
           "style='display:inline-block'></span>one<br>two</p><div "
           "style='text-transform:capitalize'><div>ab</div>cd<span "
           "style='display:table-row'>ef</span>gh</div>"
        << "And\nPhone\nLevelNo One\nTwo\n\nAb\nCdEfGh";
    // Greek capitals lose their accents, so ήν becomes ΗΝ. In άι the accent also showed that the
    // vowels are read apart, and a dialytika takes over that job: ΑΪ. The word ή standing alone is
    // the exception and keeps its accent.
    QTest::newRow("uppercase in Greek (lang) drops accents, adds a dialytika where one goes")
        << "<!doctype html><p lang=el style='text-transform:uppercase'>ήν άι αϊ ΐ ἄλφα ᾳ Ἀθῆναι "
           "ή, ηύ όι</p>"
        << "ΗΝ ΑΪ ΑΪ Ϊ ΑΛΦΑ ΑΙ ΑΘΗΝΑΙ Ή, ΗΥ ΟΪ";
    // Lowercasing Ì inserts a combining dot above (U+0307) between the i and its accent, and
    // uppercasing takes that dot out again. Į gets none, as an ogonek sits below the letter.
    QTest::newRow("upper and lower case in Lithuanian (lang) keep the dot of i under an accent")
        << "<!doctype html><p lang=lt style='text-transform:lowercase'>Į Ì I&#x300; J&#x301;</p><p "
           "lang=lt style='text-transform:uppercase'>i&#x307;&#x300; į&#x307; i&#x307; ì</p>"
        << "į i\u0307\u0300 i\u0307\u0300 j\u0307\u0301\n\nI\u0300 Į I Ì";
    QTest::newRow("capitalize: a U+FEFF inside a word stays and joins it")
        << "<!doctype html><p style='text-transform:capitalize'>on&#xFEFF;no one</p>"
        << "On\uFEFFno One";
    // The final form ς needs a letter before the sigma and none after it, so the lone Σ becomes σ.
    // Apostrophes, dots and combining accents are looked past: in ασ'β the β still follows, so the
    // sigma is not final. The letter before may come from another element.
    QTest::newRow("lowercase: a capital sigma that ends a word takes the final form")
        << "<!doctype html><p style='text-transform:lowercase'>ΣΊΣΥΦΟΣ Σ ΑΣ' ΑΣ'Β Σ. ΑΣ.Β "
           "Α<b>Σ</b> ΑΣ&#x301; 𝐀Σ <span lang=tr>IİΣ</span></p>"
        << "σίσυφος σ ας' ασ'β σ. ασ.β ασ ας\u0301 𝐀ς ıiς";
    // The button's text keeps its small c, as a button does not take text-transform from its
    // parent. An image inside the line does start a new word, hence VB.
    QTest::newRow("capitalize: across elements, not into a button")
        << "<p style='text-transform:capitalize'>x<b>y</b> z<b> w</b>-v<img>b "
           "<button>c</button></p>"
        << "Xy Z W-VB c";
    // Line feeds that pre or pre-line would keep turn into spaces on a ruby's line, and the div,
    // the table and the float inside it ask for no breaks, so everything ends up on one line.
    QTest::newRow("a ruby's line: kept line breaks are spaces, blocks and floats are inline")
        << "q<ruby style='white-space:pre'>b\nc<rt>d\ne</rt></ruby>z<ruby>a <div>x </div>b"
           "<rp style='display:table'>p</rp><i style='float:left'>f</i></ruby>"
           "<sub style='white-space:pre-line'><ruby>g\nh</ruby></sub>"
        << "qb cd eza xbpfg h";
    QTest::newRow("an rt alone is an inline; a ruby-text box laid out as a block is no ruby")
        << "<!doctype html><rt style='white-space:pre'>a\nb</rt><div style='display:flex'><span "
           "style='display:ruby-text;white-space:pre-line'>c\nd</span></div><ruby "
           "style='white-space:pre'>e<rt>f\ng</rt></ruby><span "
           "style='display:ruby-text;white-space:pre'>h\ni</span>x<rt><div>j</div>k</rt>"
        << "a\nb\nc\nd\nef gh ix\nj\nk";
    QTest::newRow("capitalize: a block inside display: contents starts the next word afresh")
        << "<!doctype html><li style='text-transform:capitalize'><span "
           "style='display:contents'><h3>α</h3></span>a</li>"
        << "Α\nA";
    // The surrounding pre has no effect on the first text, which is trimmed and collapsed to a b.
    // With xml:space the second keeps its leading space and the two spaces between c and d.
    QTest::newRow("a drawing's text collapses its white space unless xml:space keeps it")
        << "<pre><svg><text>  a  b  </text><text xml:space=preserve> c  d</text></svg></pre>"
        << "a b\n c  d";
}

void TestInnerText::whiteSpace()
{
    check();
}

// A tab follows each cell that has another after it and a line feed follows each row that has
// another after it. Many rows here put table displays on other elements, or other displays on
// table elements. CSS then makes up the missing table, row or cell boxes, and the tabs and line
// feeds are counted on those boxes, not on the tags.
void TestInnerText::tables_data()
{
    addColumns();
    QTest::newRow("tab between cells, line feed between rows")
        << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"
        << "a\tb\nc\td";
    QTest::newRow("rows of all sections count together")
        << "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>x</td></tr></tbody></table>"
        << "h\nx";
    QTest::newRow("table is a block") << "a<table><tr><td>b</td></tr></table>c"
                                      << "a\nb\nc";
    QTest::newRow("white space inside table structure is not text")
        << "<table>\n <tr>\n  <td> a </td>\n  <td> b </td>\n </tr>\n</table>"
        << "a\tb";
    // The separator belongs to the cell box and not to its text, so an empty first cell still
    // gives its tab.
    QTest::newRow("empty cells still separate") << "<table><tr><td></td><td>b</td></tr></table>"
                                                << "\tb";
    // The tab after a comes first, then the one break that the nested table asks for as a block.
    QTest::newRow("nested table is a block in its cell")
        << "<table><tr><td>a</td><td><table><tr><td>b</td><td>c</td></tr></table></td></tr>"
           "</table>"
        << "a\t\nb\tc";
    // Shown inline, b shares a made-up cell with no tab of its own, so bc stays together. In the
    // second table the cell without a display makes no box, and d gets its tab because of e.
    QTest::newRow("the tab goes after a cell that another box follows")
        << "<table><tr><td>a<td style='display:inline'>b<td>c</table>"
           "<table><tr><td>d<td style='display:none'>x</td> <td style='display:inline-block'>e"
           "</table>"
        << "a\tbc\nd\te";
    // Cells b and c share one made-up table, white space between them ignored, so a tab parts
    // them. The plain d ends that table. The cells e and f are then each alone in a table and have
    // no tabs.
    QTest::newRow("a made-up table ends at the first box that is not a table part")
        << "<p>a<span style='display:table-cell'>b</span> <span style='display:table-cell'>c"
           "</span>d<i style='display:table-cell'>e</i>x<i style='display:table-cell'>f</i></p>"
           "<div><span style='display:table-row'>r1</span> <span style='display:table-row'>r2"
           "</span>z</div>"
        << "ab\tcdexf\n\nr1\nr2z";
    // Inside a table or row group, loose content after a cell goes into the same made-up row, so y
    // and z come after a tab. The fixed th shows nothing but still counts as a box after c, which
    // leaves a tab at the end.
    QTest::newRow("a row made up in a table or row group holds whatever follows its cell")
        << "<div style='display:table'><span style='display:table-cell'>a</span><b>y</b></div>"
           "<div style='display:table-row-group'><span style='display:table-cell'>b</span>z"
           "</div><table><tr style='display:table'><td>c</td><th style='position:fixed'></th>"
           "</tr></table>"
        << "a\ty\nb\tz\nc\t";
    QTest::newRow("a cell's tab goes past an element without a box")
        << "<table><tr><td>a</td><th style='display:contents'>&amp;</th></tr></table>"
        << "a\t&";
    // The parser puts the loose td in a row of its own. The display: contents row leaves a and c
    // to a made-up row, and b follows c directly because that made-up row gets no line feed.
    QTest::newRow("a row made up in a table ends where a real row follows, no line feed")
        << "<table><tr style='display:contents'><th>a</th><th>c</th></tr><td>b</td></table>"
        << "a\tcb";
    QTest::newRow("a cell shown as a row is in a made-up cell of its row")
        << "<table><tr><td>home<td style='display:table-row'>search</table>"
           "<table><tr><td style='display:table-row'>a</td><td style='display:table-row'>c</td>"
           "<th>b</th></tr></table>"
        << "home\tsearch\na\ncb";
    QTest::newRow("the line feed goes after a row, a caption is outside the rows")
        << "<table><tr><td>a</td></tr><tr style='display:inline'><td>b</td></tr><tr><td>c"
           "<div style='display:table-row'>r</div></td></tr><caption>t</caption></table>"
        << "a\nbcr\nt";
    // None of these rows of markup has a doctype, so a table does not inherit the kept white space
    // of the pre and its runs collapse. Only the last table asks to inherit it and keeps the two
    // spaces between i and j.
    QTest::newRow("in quirks mode (no doctype) a table's white space starts normal again")
        << "<pre><table><tr><td>a  b</td><td nowrap>c  d</td></tr></table><table "
           "style='white-space:revert'><tr><td>g  h</td></tr></table><table "
           "style='white-space:inherit'><tr><td>i  j</td></tr></table></pre>"
        << "a b\tc d\ng h\ni  j";
    QTest::newRow("a row, then a row made up in a row group whose table is made up: a line feed")
        << "<!doctype html><table style='display:block'><tr><td>a</td></tr><tr "
           "style='display:inline'><td>b</td></tr></table><div style='display:table-row-group'>"
           "<div style='display:table-row'>c</div><span>d</span></div>"
        << "a\nb\nc\nd";
    QTest::newRow("a column in a table is on lines of its own and ends a made-up row")
        << "<!doctype html><table><caption style='display:inline'>a</caption><col><tr><td>b</td>"
           "</tr></table><table><caption style='display:table-cell'>c</caption><colgroup>"
           "</colgroup><tr><td>d</td></tr><col><tr><td>e</td></tr></table>"
        << "a\nb\nc\nd\n\ne";
    QTest::newRow("white space right after a table part in an inline has no box")
        << "<!doctype html><p><b><span style='display:table-cell'>a</span> </b>b<i><span "
           "style='display:table-row'>c</span> <s>d</s></i></p>"
        << "abcd";
    QTest::newRow("a paragraph shown as a column takes its two breaks")
        << "<!doctype html>污<p style='display:table-column'></p>报"
        << "污\n\n报";
    QTest::newRow("a row group in a row group is in the made-up row of the cell before it")
        << "<!doctype html><div style='display:table-row-group'><span "
           "style='display:table-cell'>a</span><span style='display:table-row-group'>b</span></div>"
           "<table><tr style='display:table-cell'><td>c</td></tr><tr "
           "style='display:table-row-group'><td>d</td></tr></table>"
        << "a\tb\nc\td";
    QTest::newRow("caption is a block") << "<table><caption>t</caption><tr><td>a</td></tr></table>"
                                        << "t\na";
    // The column's own content is dropped but it breaks the line like a block. In the p-less body
    // text the spaces beside it go, while inside the b they stay on both sides of the break.
    QTest::newRow("a column shows nothing; outside a table it still breaks the line")
        << "s <span style='display:table-column'>x</span> m"
           "<b>t <i style='display:table-column-group'>y</i> u</b>"
        << "s\nmt \n u";
    QTest::newRow("a cell, row or row group in an inline is in a table on the line")
        << "<b>s <span style='display:table-cell'>x</span><span style='display:table-cell'>y"
           "</span> m</b><div>s <span style='display:table-row'></span> m</div>"
        << "s x\ty m\nsm";
    QTest::newRow("a caption in an inline or a ruby is a box on its line")
        << "<b>s <span style='display:table-caption'>x</span> m</b>"
           "<ruby>b <span style='display:table-column'>x</span> c</ruby>"
        << "s \nx\n mb \n c";
}

void TestInnerText::tables()
{
    check();
}

// These rows separate content that has no box at all from content that is only invisible. The
// first kind takes its children with it. The second hides its own text and breaks, but a child can
// turn itself visible again.
void TestInnerText::hiddenContent_data()
{
    addColumns();
    QTest::newRow("head, script, style and template give nothing")
        << "<head><title>T</title><style>p{}</style></head><body>a<script>x()</script>"
           "<template>t</template>b</body>"
        << "ab";
    QTest::newRow("hidden attribute") << "a<div hidden>b</div>c<p hidden>d</p>"
                                      << "ac";
    // Scripts do not run here, so the parser reads the content of noscript as ordinary markup and
    // it is shown.
    QTest::newRow("noscript is shown without script") << "a<noscript>b</noscript>"
                                                      << "ab";
    QTest::newRow("noscript in head with a refresh shows nothing")
        << "<head><noscript><meta http-equiv=refresh content=0></noscript></head>x"
        << "x";
    QTest::newRow("inline display none") << "a<span style='display: none'>b</span>c"
                                         << "ac";
    // If the hidden paragraph still asked for its two breaks, an empty line would appear between a
    // and c.
    QTest::newRow("visibility hidden hides own text and breaks")
        << "<div>a</div><div style='visibility:hidden'><p>b</p></div><div>c</div>"
        << "a\nc";
    QTest::newRow("visible child of a hidden parent is shown")
        << "<div style='visibility:hidden'>a<span style='visibility:visible'>b</span></div>"
        << "b";
    QTest::newRow("closed details shows its summary only")
        << "<details><summary>s</summary>body</details><details open><summary>t</summary>"
           "more</details>"
        << "s\nt\nmore";
    QTest::newRow("comments are not text") << "a<!-- b -->c"
                                           << "ac";
    QTest::newRow("a body shown as a column shows nothing")
        << "<style>body{display:table-column}</style>x"
        << "";
    // The browser's own sheet hides such an input with an important rule, which a page's rule
    // cannot beat.
    QTest::newRow("input type hidden cannot be shown")
        << "<style>input{display:inline}</style>a<input type=hidden value=v>b"
        << "ab";
}

void TestInnerText::hiddenContent()
{
    check();
}

// These rows test selector matching, at-rules and the cascade through what ends up in the text: a
// rule that applies hides an element, changes its letters or breaks the line. Where a rule must
// not apply, it would hide or change text that the row expects to see.
void TestInnerText::pageStyleSheets_data()
{
    addColumns();
    QTest::newRow("type selector") << "<style>span{display:none}</style>a<span>b</span>c"
                                   << "ac";
    // Three of the conditions would hide the whole paragraph if they were wrongly taken as true.
    // The one that mixes and with or without parentheses is invalid, so it counts as false even
    // though color: red is supported. The two true conditions remove X and Y, leaving Ab.
    QTest::newRow("@supports conditions are evaluated")
        << "<style>@supports (display: nonsense){p{text-transform:uppercase}}"
           "@supports not (display:grid){p{display:none}}"
           "@supports selector(:nonsense){p{display:none}}"
           "@supports (foo: bar) or ((display: flex) and (color: red)){b{display:none}}"
           "@supports (display: block) and (x: y) or (color: red){p{display:none}}"
           "@supports (--custom: 1) and selector(p > b){i{display:none}}</style>"
           "<p>Ab<b>X</b><i>Y</i>"
        << "Ab";
    // A box made by a pseudo-element parts the spaces around it, so a and b have two between them,
    // while the empty string on u lets them collapse. On a tr the generated box comes after the
    // last cell, which therefore gets a tab.
    QTest::newRow("::before and ::after: their text is left out, their boxes stay")
        << "<!DOCTYPE html><style>i::before{content:'x'} u::before{content:''} "
           "s::after{content:'x';"
           "display:block} tr::after{content:'';display:block} em:after{content:none;"
           "display:block} @supports selector(p::before){b{display:none}} tt::before{"
           "content:'y';float:left}</style><p>a <i></i> b <u></u> c<p>d <s> </s> e<p>f <em> "
           "</em> g <tt> </tt> h<b>z</b><table><tr><td>h</td></tr><tr><td>k</td></tr></table>"
        << "a  b c\n\nde\n\nf g h\n\nh\t\nk\t";
    // Nesting :has() inside :has() is invalid, so that @supports is false and s stays visible. The
    // paragraph with 2 goes because a div comes right after it.
    QTest::newRow(":has() with each relation, and in @supports")
        << "<style>p:has(b){display:none} p:has(> i){text-transform:uppercase}"
           "p:has(+ div){display:none} @supports selector(:has(a)){u{display:none}}"
           "@supports selector(:has(:has(a))){s{display:none}}</style>"
           "<p>1<b>x</b></p><p>q<i>i</i></p><p>2</p><div>d</div><u>u</u><s>s</s>"
        << "QI\n\nd\ns";
    QTest::newRow("display: contents on a control or replaced element is none")
        << "<!doctype html><p>x<select style='display:contents'><option>data</option></select>y"
           "<object style='display:contents'>o</object>z<img style='display:contents'><br "
           "style='display:contents'>w<optgroup style='display:contents'>g</optgroup><option "
           "style='display:contents'>q</option>v</p>"
        << "xyzwgv";
    QTest::newRow("display: contents in a flex or grid container: its children are its items")
        << "<!doctype html><div style='display:flex'><div style='display:contents'><span>a</span>"
           "<span>b</span></div></div><div style='display:grid'><div style='display:contents'>"
           "<div style='display:contents'><i>c</i>d</div></div></div>"
        << "a\nb\nc\nd";
    QTest::newRow("a list item on a ruby's line is an inline box")
        << "<!doctype html><ul style='display:ruby'><li>a <li>b</ul><div "
           "style='display:ruby'><span "
           "style='display:list-item'>c </span>d</div>"
        << "a bc d";
    QTest::newRow("a ruby laid out as a block, or reached through display: contents, is a ruby")
        << "<!doctype html><div style='display:flex'><span "
           "style='display:ruby;white-space:pre-line'>a\nb</span></div><div "
           "style='display:ruby;white-space:pre-line'><span style='display:contents'>c\nd</span>"
           "</div>"
        << "a b\nc d";
    QTest::newRow("display: revert undoes the hidden attribute")
        << "<style>p{display:revert}</style><p hidden>shown</p><div hidden style='display:revert'>"
           "d</div><div hidden>h</div>"
        << "shown\n\nd";
    QTest::newRow("class selector") << "<style>.x{display:none}</style>a<i class='y x'>b</i>c"
                                    << "ac";
    QTest::newRow("id selector") << "<style>#x{visibility:hidden}</style>a<i id=x>b</i>c"
                                 << "ac";
    QTest::newRow("attribute selectors")
        << "<style>[data-h]{display:none} a[href^='ad:']{display:none}</style>"
           "a<i data-h>b</i><a href='ad:1'>c</a><a href='x'>d</a>"
        << "ad";
    QTest::newRow("selector list") << "<style>.a, .b {display:none}</style><i class=a>1</i>"
                                      "<i class=b>2</i><i class=c>3</i>"
                                   << "3";
    QTest::newRow("descendant and child combinators")
        << "<style>div p i{display:none} ul > li{display:none}</style>"
           "<div><p>a<i>b</i></p></div><i>c</i><ul><li>d</li></ul><ol><li>e</li></ol>"
        << "a\n\nc\ne";
    // Items 1 and 5 go as first children and 4 goes by position. Item 3 goes because 2 has class x
    // and follows an item without keep. Item 7 stays: 6 also has class x, but the item before it
    // has keep.
    QTest::newRow("structural pseudo-classes and sibling combinators")
        << "<style>li:first-child, li:nth-child(n+4), li:not(.keep) + li.x ~ li{display:none}"
           "</style><ul><li>1<li class=x>2<li>3<li>4</ul><ol><li class=keep>5<li class=x>6<li>7"
           "</ol>"
        << "2\n6\n7";
    // An unknown pseudo-class or pseudo-element makes the whole list invalid, so p stays small and
    // s stays visible, while :hover and :blank are told apart by whether they parse at all: i
    // becomes I, the span stays inline. Inside :is() an unknown selector is forgiven, so u is
    // still hidden; inside :not() it is not.
    QTest::newRow("one invalid selector invalidates its list; one that never matches does not")
        << "<!doctype html><style>p, b:unknown-pseudo {text-transform:uppercase} i, b:hover "
           "{text-transform:uppercase} span, b:blank {display:block} u, :is(:unknown) "
           "{display:none} s, :not(:unknown) {display:none} q:not(:hover) "
           "{text-transform:uppercase}</style><p>city iphone</p><i>i</i>a<span>b</span>c<u>u</u>"
           "<s>s</s><q>q</q>"
        << "city iphone\n\nIabcsQ";
    // Positions count only siblings of the same type, so the i between the b elements does not
    // shift them: the second and fourth b, 6 and 8, are hidden. The list of one item is hidden by
    // :only-of-type.
    QTest::newRow(":only-of-type and the :nth-*-of-type family")
        << "<!doctype html><style>td:only-of-type {text-transform:capitalize} li:only-of-type, "
           "li:nth-last-of-type(2), b:nth-of-type(2n) {display:none}</style><table><tr><td>"
           "www.example.com</td></tr></table><ul><li>1<li>2<li>3</ul><ol><li>4</ol><p><b>5</b>"
           "<b>6</b><i>x</i><b>7</b><b>8</b></p>"
        << "Www.Example.Com\n1\n3\n\n5x7";
    // A range matches a tag that equals it or continues it with a hyphen, whatever the case, so zh
    // takes zh-Hans but not zhx, and en-US takes EN-us-x but not en. An empty lang cuts off the
    // outer zh-Hans, which is why e and f end up on one line.
    QTest::newRow(":lang() takes the nearest lang and matches its prefix")
        << "<!doctype html><style>p:lang(zh) {white-space:pre-line} p:lang(en-US) "
           "{text-transform:uppercase}</style><p lang=\"zh-CN\">a\nb</p><div lang=\"zh-Hans\">"
           "<p>c\nd</p><p lang=\"\">e\nf</p></div><p lang=\"zhx\">g\nh</p><div "
           "lang=\"EN-us-x\"><p>i</p></div><p lang=\"en\">j</p>"
        << "a\nb\n\nc\nd\n\ne f\n\ng h\n\nI\n\nj";
    QTest::newRow("later and more specific rules win")
        << "<style>.x{display:none} i.x{display:inline} .y{display:none} .y{display:inline}"
           "</style><i class=x>a</i><i class=y>b</i>"
        << "ab";
    QTest::newRow("important beats the style attribute")
        << "<style>.x{display:none!important}</style><i class=x style='display:inline'>a</i>b"
        << "b";
    QTest::newRow("style attribute beats the sheet")
        << "<style>#x{display:none}</style><i id=x style='display:inline'>a</i>"
        << "a";
    // Item 4 stays, so the page has to be evaluated at a width above 600 pixels. A narrower
    // default would hide it.
    QTest::newRow("screen and all media apply, others not")
        << "<style>@media screen{.a{display:none}} @media all{.b{display:none}}"
           "@media print{.c{display:none}} @media (max-width:600px){.d{display:none}}</style>"
           "<i class=a>1</i><i class=b>2</i><i class=c>3</i><i class=d>4</i>"
        << "34";
    QTest::newRow("style element for print does not apply")
        << "<style media=print>.a{display:none}</style><i class=a>1</i>"
        << "1";
    // The ::before rule concerns only the generated box, so 3 itself stays. The rule after
    // @font-face must still be read, which hides 4.
    QTest::newRow("comments and unsupported rules are skipped")
        << "<style>/* .a{display:none} */ a:hover{display:none} .b::before{display:none}"
           "@font-face{font-family:x} .c{display:none}</style>"
           "<i class=a>1</i><a>2</a><i class=b>3</i><i class=c>4</i>"
        << "123";
    QTest::newRow("display block from the sheet breaks lines")
        << "<style>.b{display:block}</style>a<span class=b>b</span>c"
        << "a\nb\nc";
    // The doubled backslash is C++ escaping. The sheet sees one backslash, which makes the colon
    // part of the class name instead of the start of a pseudo-class.
    QTest::newRow("escaped class names") << "<style>.md\\:hidden{display:none}</style>"
                                            "a<i class='md:hidden'>b</i>"
                                         << "a";
    // The doctype is the point of this row. Without one the page would be in quirks mode, where .X
    // matches class x, and the text would be empty. Many other rows leave the doctype out and so
    // do run in quirks mode.
    QTest::newRow("class names ignore case only in quirks mode")
        << "<!DOCTYPE html><style>.X{display:none}</style><i class=x>a</i>"
        << "a";
}

void TestInnerText::pageStyleSheets()
{
    check();
}

// These rows cover elements that show something other than their plain child text: form controls,
// replaced elements, drawings and formulas. Their content is partly dropped, partly listed line by
// line.
void TestInnerText::replacedAndFormContent_data()
{
    addColumns();
    QTest::newRow("image alt text is not text") << "a<img alt='picture'>b"
                                                << "ab";
    QTest::newRow("iframe and video fallback are not shown")
        << "a<iframe>x</iframe><video>y</video>b"
        << "ab";
    QTest::newRow("form controls give no text") << "a<input value=v><textarea>t</textarea>b"
                                                << "ab";
    // Each option is one line, with the block inside the second one giving no break and its script
    // dropped: morexy. Text outside an option, here t and s, is not listed, nor is the group's
    // label, but an invisible option is.
    QTest::newRow("select: options at any depth, each one line of its text")
        << "<select><div><option>option</option></div><option>more<div>x</div>y <script>s"
           "</script></option><optgroup label=g><option style='visibility:hidden'>o3</optgroup>"
           "t<span>s<option>o4</span></select>x"
        << "option\nmorexy\no3\no4\nx";
    QTest::newRow("an object's fallback is inline, white space alone shows nothing")
        << "a<object>上海 中度\n</object><tt>建议</tt> <object> <b>x</b> </object>b"
        << "a上海 中度 建议 x b";
    QTest::newRow("select: options keep their letters as they are")
        << "<select style='text-transform:uppercase'><option style='text-transform:uppercase'>o"
           "</option><option>\f重\f</option></select>"
        << "o\n重";
    QTest::newRow("select: hidden options and groups are listed too")
        << "<select><option hidden>😷</option><optgroup hidden label=g><option>点</option>"
           "</optgroup><div hidden><option>d</option></div><optgroup style='visibility:hidden'>"
           "<option>v</option></optgroup></select>"
        << "😷\n点\nd\nv";
    QTest::newRow("an object that loads nothing shows its fallback")
        << "<p><object type='application/x-unknown'><p>X</p></object>a<object> </object>b"
           "<object data='x.swf'>fb</object>"
        << "X\n\nabfb";
    QTest::newRow("marquee collapses white space") << "<pre>a<marquee>\n b  c</marquee>d</pre>"
                                                   << "ab cd";
    QTest::newRow("options of a select each on a line") << "<select><option>one<option>two</select>"
                                                        << "one\ntwo";
    QTest::newRow("svg text is a line of its own, its title is not shown")
        << "a<svg><text>t<title>x</title></text><title>x</title>drawn</svg>b"
        << "a\nt\nb";
    // The first tspan is not inside a text element, so its no is not drawn. The text is a line of
    // its own, and the spaces beside the svg stay because the drawing counts as content on the
    // line.
    QTest::newRow("spaces around a drawing stay, tspan is inline in its text")
        << "<p>a <svg><tspan>no</tspan><g><text>svg <tspan>text</tspan></text></g></svg> b</p>"
        << "a \nsvg text\n b";
    QTest::newRow("foreignObject content is HTML text")
        << "a<svg><text>t</text><foreignObject><b>in</b></foreignObject></svg>b"
        << "a\nt\nin\nb";
    QTest::newRow("MathML token elements each on a line")
        << "<math><mi>x</mi><mo>=</mo><mn>2</mn><mtext>m</mtext><ms>s</ms></math>"
        << "𝑥\n=\n2\nm\ns";
    QTest::newRow("math is one box on its line: white space next to it stays")
        << "s\n<math><mi>sin</mi><mo>=</mo></math>\n运 <math display=block><mi>x</mi></math> y"
        << "s \nsin\n=\n 运\n𝑥\ny";
    // A single letter in mi maps to its mathematical italic character. The italic h is ℎ, which
    // Unicode keeps outside the block that holds the other italic letters, so a plain offset from
    // a would miss it. Longer names and mathvariant=normal stay as written, and uppercase on the
    // math changes neither.
    QTest::newRow("a one-letter mi is italic, also under uppercase")
        << "<math style='text-transform:uppercase'><mi>h</mi><mi>sin</mi><mi>α</mi>"
           "<mi mathvariant=normal>y</mi><mi><b>Q</b></mi></math>"
        << "ℎ\nsin\n𝛼\ny\n𝑄";
    // Text directly in math, mrow or semantics is dropped: the less-than sign, ab, cd and z are
    // missing from the result. The annotation is dropped too.
    QTest::newRow("MathML shows text only in its token elements")
        << "<!doctype html><math><mn>4</mn>&lt;</math>x<math>ab<mrow>cd<mi>e</mi></mrow><mtext>f"
           "</mtext><ms>g</ms><mo>h</mo></math><math><semantics><mi>x</mi><annotation>y"
           "</annotation></semantics>z</math>"
        << "4\nx\n𝑒\nf\ng\nh\n𝑥";
    // The italic mapping is itself a text-transform value from the browser's sheet. inherit and
    // unset replace it with the parent's none, while revert goes back to it, so only z is italic.
    QTest::newRow("text-transform: inherit and unset on mi take the parent's, not math-auto")
        << "<!doctype html><math><mi style='text-transform:inherit'>x</mi><mi "
           "style='text-transform:unset'>y</mi><mi style='text-transform:revert'>z</mi></math>"
        << "x\ny\n𝑧";
    QTest::newRow("display: contents on a MathML element is none")
        << "<!doctype html><math><mrow style='display:contents'><mi>x</mi></mrow><mn "
           "style='display:contents'>1</mn><mi>y</mi></math>"
        << "𝑦";
    QTest::newRow("an absolutely placed control starts no word; an input shown as a caption is "
                  "inline")
        << "<!doctype html><p style='text-transform:capitalize'>x<input type=checkbox "
           "style='position:absolute'>i <img style='position:absolute'>j</p>严<input "
           "style='display:table-caption'>&amp;<img style='display:table-caption'>b"
        << "X\ni \nJ\n\n严&\nb";
    QTest::newRow("MathML annotations are not shown")
        << "<math><semantics><mi>x</mi><annotation>TeX</annotation></semantics></math>"
        << "𝑥";
    // The option breaks the line despite display: inline, and its letters stay small despite
    // uppercase. Form feeds collapse like spaces here, even the one at the start of the inner b.
    QTest::newRow("an option outside a select is a line of its text")
        << "a<option style='display:inline;text-transform:uppercase'>b \f c<b>\fd</b></option>e"
        << "a\nb c d\ne";
    QTest::newRow("markup in a select in a paragraph stays in the select")
        << "<p>a<select><div>x</div></select>b</p>"
        << "ab";
    QTest::newRow("a drawing's text shows kept line breaks as spaces, in a ruby it is inline")
        << "<svg><text style='white-space:pre'>a\nb</text></svg>c<ruby><svg><text>x</text>"
           "<text>y</text></svg></ruby>d"
        << "a b\ncxyd";
    // Only text reached through known containers counts: b in the output element, e in the circle
    // and f under the unknown foo are all left out. The text in defs is listed, on a line of its
    // own.
    QTest::newRow("a drawing shows its groups' text, not what shapes or unknown elements hold")
        << "<svg><g><text>a<output>b</output><tspan>c</tspan><textPath>d</textPath></text></g>"
           "<circle><text>e</text></circle><foo><foreignObject><p>f</p></foreignObject></foo>"
           "<defs><text>g</text></defs></svg>"
        << "acd\ng";
}

void TestInnerText::replacedAndFormContent()
{
    check();
}

// The guiless main creates a QCoreApplication and no GUI application, so the test runs without a
// display, and renderPage() has to work under that. The moc include below is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInnerText)
#include "tst_innertext.moc"
