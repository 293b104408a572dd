#pragma once

#include <QByteArray>

#include <vector>

// Constructions whose work must grow in proportion to their size: the pages that were once
// quadratic, and every nesting, table, template, foreign-content and misnesting shape of the
// hostile pages. Each row builds its page for a count `n`; `n` is the row's own, chosen so
// that its page is a few tens of kilobytes.
struct ScalingCase
{
    const char *name;
    QByteArray (*page)(int n);
    int n;
};

const std::vector<ScalingCase> &scalingCases();
