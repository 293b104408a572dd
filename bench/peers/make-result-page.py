#!/usr/bin/env python3
"""Writes a search result page of about 1 MB like the ones the lookup reads.

Many result blocks with deep markup and long attributes, big inline styles and scripts, and
the air-quality card in the middle of the results. The output is the same on every run, so
figures from different runs compare. "{{CITY}}" marks where the server puts the query.
"""

import argparse
import random

WORDS = (
    "空气 质量 监测 城市 实时 发布 数据 指数 污染 天气 预报 出行 建议 健康 环境 "
    "颗粒物 臭氧 二氧化氮 一氧化碳 今日 明日 小时 排名 全国 地区 查询 官方 网站 "
    "新闻 资讯 图片 视频 地图 百科 问答 文库 经验 生活 服务 交通 旅游 气温 湿度 风向"
).split()

CSS_PROPS = ("margin", "padding", "color", "font-size", "line-height", "border", "width",
             "background", "display", "position", "overflow", "text-align")


def sentence(rng, n):
    return "".join(rng.choice(WORDS) for _ in range(n)) + "。"


def style_block(rng, rules):
    out = []
    for i in range(rules):
        props = ";".join(f"{rng.choice(CSS_PROPS)}:{rng.randint(0, 40)}px" for _ in range(6))
        out.append(f".c-{rng.randint(0, 99999):05d}-{i} .s{i % 13}>a:hover{{{props}}}")
    return "<style>" + "\n".join(out) + "</style>\n"


def script_block(rng, lines):
    out = ["(function(){var d=window.__data||{};"]
    for i in range(lines):
        key = rng.randint(0, 10**8)
        out.append(f"d['k{key}']={{id:{i},v:'{sentence(rng, 3)}',w:[{','.join(str(rng.randint(0, 999)) for _ in range(8))}]}};")
    out.append("if(d.k&&d.k.length<0){document.write('<p>空气质量指数：不应出现</p>');}})();")
    return "<script>" + "\n".join(out) + "</script>\n"


def result_block(rng, n):
    url = f"http://www.example{n % 17}.test/news/{rng.randint(10**6, 10**7)}.html"
    tags = "".join(f'<span class="c-gap-right-small tag-{i}">{rng.choice(WORDS)}</span>'
                   for i in range(rng.randint(2, 6)))
    rows = "".join(
        f"<tr><td class=\"op-td-{i}\">{rng.choice(WORDS)}</td><td>{rng.randint(1, 500)}</td>"
        f"<td><a href=\"{url}#r{i}\" data-click=\"{{'rsv_click':{i},'p':'{rng.randint(0, 10**9)}'}}\">"
        f"{sentence(rng, 2)}</a></td></tr>"
        for i in range(rng.randint(3, 9)))
    nested = "".join("<div class=\"c-row\"><div class=\"c-span\">" for _ in range(8))
    nested_end = "</div></div>" * 8
    return (
        f'<div class="result c-container new-pmd" id="{n}" srcid="{rng.randint(1000, 9999)}" '
        f'tpl="se_com_default" mu="{url}" data-op="{{\'y\':\'{rng.getrandbits(64):016X}\'}}">'
        f'<h3 class="t c-title"><a href="{url}" target="_blank">{sentence(rng, 4)}</a></h3>'
        f"{nested}<div class=\"c-abstract\">{sentence(rng, 30)}{sentence(rng, 20)}</div>"
        f"<table class=\"c-table\">{rows}</table>{nested_end}"
        f'<div class="f13 c-gap-top-xsmall">{tags}<a class="c-showurl" href="{url}">{url}</a>'
        f'<div class="c-tools" style="display:none" data-tools="{{\'title\':\'{sentence(rng, 3)}\'}}">'
        "</div></div></div>\n"
    )


def aqi_card():
    return (
        '<div class="result-op c-container xpath-log" srcid="4417" tpl="pm25" id="aqi">'
        '<h3 class="t"><a href="http://aqi.example.test/">{{CITY}}空气质量指数_PM2.5监测网</a></h3>'
        '<div class="op-pm25-wrap"><div class="op-pm25-hd">'
        '<span class="op-pm25-label">空气质量指数：</span><span class="op-pm25-num">85</span> '
        '<span class="op-pm25-level">良</span></div>'
        '<div class="op-pm25-bd">PM2.5：<b>62</b>μg/m³ PM10：<b>88</b>μg/m³ 更新时间：10:00</div>'
        '<div class="op-pm25-ft">数据来源：中国环境监测总站</div></div></div>\n'
    )


def page(target_bytes):
    rng = random.Random(20160109)
    head = ["<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">",
            "<title>{{CITY}}空气质量指数_百度搜索</title>\n"]
    head += [style_block(rng, 300) for _ in range(6)]
    head += [script_block(rng, 250) for _ in range(6)]
    head.append("</head>\n<body link=\"#0000cc\"><div id=\"wrapper\"><div id=\"head\">"
                "<form id=\"form\" action=\"/s\"><input name=\"wd\" value=\"{{CITY}}空气质量指数\">"
                "<input type=\"submit\" value=\"百度一下\"></form></div>"
                "<div id=\"content_left\">\n")
    body_start = "".join(head)

    results = []
    size = len(body_start.encode())
    n = 0
    while size < target_bytes - 40000:
        block = result_block(rng, n)
        results.append(block)
        size += len(block.encode())
        n += 1
    results.insert(len(results) // 2, aqi_card())

    tail = ["</div><div id=\"page\">"]
    tail += [f"<a href=\"/s?wd=x&pn={i * 10}\">{i + 1}</a>" for i in range(10)]
    tail.append("</div><div id=\"foot\">")
    tail.append(script_block(rng, 200))
    tail.append("</div></div></body></html>\n")
    return body_start + "".join(results) + "".join(tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output")
    parser.add_argument("--bytes", type=int, default=1024 * 1024)
    args = parser.parse_args()
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page(args.bytes))


if __name__ == "__main__":
    main()
