/*
 * Reads one XHTML page and an empty string, and checks the title and plain text that come out.
 */
#include "platform/HtmlTextReader.h"

#include <gtest/gtest.h>

namespace HtmlTextReader = lumaro::HtmlTextReader;

TEST(HtmlTextReader, ReadsXhtmlWithItsDoctypeAndEntitiesWithoutLoadingAnything)
{
    const auto page = HtmlTextReader::read(
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">)"
        R"(<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Chapitre&#160;1</title></head>)"
        R"(<body><h2>L&apos;été</h2><p>Il était une fois&hellip;</p><pre>ligne 1
ligne 2</pre></body></html>)",
        60);
    EXPECT_EQ(page.title, "Chapitre\u00a01");
    // Each block ends its own line, the break inside pre is kept, and &hellip; is resolved
    // although only the DTD declares it.
    EXPECT_EQ(page.text, "L'été\nIl était une fois…\nligne 1\nligne 2\n");
    EXPECT_EQ(HtmlTextReader::read("", 60).text, "");
}
