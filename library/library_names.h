#pragma once

// Names of the content library, as GBK bytes: they are compared with, or
// joined to, bytes that come from the library itself. Each constant is
// followed by its text.

namespace library::names {

// database folder
inline constexpr char kDatabaseFolder[] = "\xB9\xE2\xC5\xCC\x53\x4A\x4B";  // 光盘SJK
// content table inside the database folder
inline constexpr char kContentTable[] = "\x54\x4F\x43\x31\x2E\x44\x42";  // TOC1.DB
// its memo file
inline constexpr char kMemoFile[] = "\x54\x4F\x43\x31\x2E\x4D\x42";  // TOC1.MB
// contents file
inline constexpr char kContentsFile[] =
    "\xB6\xE0\xC3\xBD\xCC\xE5\xC4\xBF\xC2\xBC\x2E\x54\x58\x54";  // 多媒体目录.TXT
// introduction page, shown at start-up
inline constexpr char kIntroPage[] =
    "\x57\x65\x62\x5C\xC8\xED\xBC\xFE\xBD\xE9\xC9\xDC\x2E\x68\x74\x6D";  // Web\软件介绍.htm
// intro page of the first section
inline constexpr char kBasicsPage[] =
    "\x57\x65\x62\x5C\xBB\xF9\xB4\xA1\xC6\xAA\x2E\x68\x74\x6D";  // Web\基础篇.htm
// intro page of the second section
inline constexpr char kInsightPage[] =
    "\x57\x65\x62\x5C\xC0\xED\xBD\xE2\xC6\xAA\x2E\x68\x74\x6D";  // Web\理解篇.htm
// intro page of the third section
inline constexpr char kAdvancedPage[] =
    "\x57\x65\x62\x5C\xB8\xDF\xBC\xB6\xC6\xAA\x2E\x68\x74\x6D";  // Web\高级篇.htm
// company introduction page
inline constexpr char kCompanyPage[] =
    "\x57\x65\x62\x5C\x56\x61\x72\x6E\x68\x6F\x6C\x74\xBD\xE9\xC9\xDC\x2E\x68\x74\x6D";  // Web\Varnholt介绍.htm
// shown when a search finds nothing
inline constexpr char kErrorNoticePage[] =
    "\x57\x65\x62\x5C\xB4\xED\xCE\xF3\xCC\xE1\xCA\xBE\x2E\x68\x74\x6D";  // Web\错误提示.htm
// style sheet that topic pages link
inline constexpr char kStyleSheet[] =
    "\x77\x65\x62\x2F\x73\x74\x79\x6C\x65\x73\x2F\x61\x72\x74\x69\x63\x6C\x65\x2E\x63\x73"
    "\x73";  // web/styles/article.css
// pictures of the topic pages
inline constexpr char kImagesFolder[] = "\x69\x6D\x61\x67\x65\x73";  // images
// skin of the main window
inline constexpr char kSkinFile[] =
    "\x69\x6D\x61\x67\x65\x73\x5C\x6D\x78\x73\x6B\x69\x6E\x2E\x73\x6B\x6E";  // images\mxskin.skn
// help file
inline constexpr char kHelpFile[] = "\xB0\xEF\xD6\xFA\x2E\x63\x68\x6D";  // 帮助.chm
// section names, contained in a section node's text
inline constexpr char kSectionBasics[] =
    "\x31\x2D\xBB\xF9\xB4\xA1\x20\xD6\xAA\xCA\xB6\xC6\xAA";  // 1-基础 知识篇
inline constexpr char kSectionInsight[] =
    "\x32\x2D\xBD\xF8\xBD\xD7\x20\xC0\xED\xBD\xE2\xC6\xAA";  // 2-进阶 理解篇
inline constexpr char kSectionAdvanced[] =
    "\x33\x2D\xB8\xDF\xBC\xB6\x20\xCA\xB5\xBC\xF9\xC6\xAA";  // 3-高级 实践篇
// each section's name with the intro page the reader shows for its node
struct SectionPage {
    const char* section;
    const char* page;
};
inline constexpr SectionPage kSectionPages[] = {
    {kSectionBasics, kBasicsPage},
    {kSectionInsight, kInsightPage},
    {kSectionAdvanced, kAdvancedPage},
};

}  // namespace library::names
