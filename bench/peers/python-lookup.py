#!/usr/bin/env python3
"""The lookup as a Python script would do it: requests fetches, BeautifulSoup reads the text.

Usage: python-lookup.py SEARCH_ADDRESS CITY
Prints CITY followed by the snippet; exits 1 when the page has none.
"""

import sys

import requests
from bs4 import BeautifulSoup


def trim(text):
    begin, end = 0, len(text)
    while begin < end and ord(text[begin]) <= 0x20:
        begin += 1
    while end > begin and ord(text[end - 1]) <= 0x20:
        end -= 1
    return text[begin:end]


def extract_result(page_text):
    text = page_text.replace("_PM2.5监测网", "")
    start = text.find("空气质量指数：")
    if start > 0:
        text = text[start:]
    text = trim(text)
    end = text.find("数据来源：")
    if end < 0:
        return ""
    text = trim(text[:end])
    return text if "空气质量指数" in text else ""


def main():
    address, city = sys.argv[1], sys.argv[2]
    response = requests.get(address + city + "空气质量指数", timeout=30)
    response.raise_for_status()
    soup = BeautifulSoup(response.content, "html.parser")
    for hidden in soup(["script", "style", "noscript", "template"]):
        hidden.decompose()
    body = soup.body or soup
    result = extract_result(body.get_text())
    if not result:
        print(f"{city}: no snippet", file=sys.stderr)
        return 1
    print(city + result)
    return 0


if __name__ == "__main__":
    sys.exit(main())
