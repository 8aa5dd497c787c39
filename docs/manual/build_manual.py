#!/usr/bin/python3
"""Builds the user manual: every <language>/*.md under SOURCE becomes
OUTPUT/<language>/*.html, with the pages' navigation and the stylesheet.

The order of the pages is the order in which each language's index.md links
to them. The build fails, naming file and link, when a page links to a page
or an anchor that does not exist, when index.md leaves a page out, or when
the languages do not have the same pages.

Usage: build_manual.py SOURCE OUTPUT
"""
import html
import os
import re
import shutil
import sys

import markdown
from markdown.extensions.toc import slugify_unicode

# The name of each language in the language links, in its own language.
LANGUAGE_NAMES = {"en": "English", "zh": "中文"}
# The navigation's link to the index page, in each language.
CONTENTS = {"en": "Contents", "zh": "目录"}

LINK = re.compile(r'(href|src)="([^"]*)"')
ANCHOR = re.compile(r'\sid="([^"]*)"')
EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.IGNORECASE)


def convert(text):
    md = markdown.Markdown(
        extensions=["tables", "fenced_code", "sane_lists", "toc"],
        extension_configs={"toc": {"slugify": slugify_unicode}},
        output_format="html",
    )
    body = md.convert(text)
    # Links between pages name the Markdown sources; the pages are .html.
    body = re.sub(r'href="([^":#]+)\.md(#[^"]*)?"', lambda m: f'href="{m.group(1)}.html{m.group(2) or ""}"', body)
    return body


def title_of(text, path):
    m = re.search(r"^# (.+)$", text, re.MULTILINE)
    if not m:
        sys.exit(f"{path}: the page has no title (a first-level heading)")
    return m.group(1).strip()


def page_order(index_body):
    order = ["index"]
    for _, target in LINK.findall(index_body):
        if EXTERNAL.match(target) or target.startswith("#"):
            continue
        name = target.split("#")[0]
        if name.endswith(".html") and "/" not in name and name[:-5] not in order:
            order.append(name[:-5])
    return order


def render(lang, languages, name, title, manual_title, body, pages):
    nav = []
    for page, page_title in pages:
        label = CONTENTS.get(lang, "Contents") if page == "index" else page_title
        if page == name:
            nav.append(f'<span class="current">{html.escape(label)}</span>')
        else:
            nav.append(f'<a href="{page}.html">{html.escape(label)}</a>')
    others = [f'<a href="../{other}/{name}.html" hreflang="{other}" lang="{other}">'
              f'{html.escape(LANGUAGE_NAMES.get(other, other))}</a>'
              for other in languages if other != lang]
    head_title = title if name == "index" else f"{title} - {manual_title}"
    return f"""<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{html.escape(head_title)}</title>
<link rel="stylesheet" href="../manual.css">
</head>
<body>
<header>
<nav class="pages">{" ".join(nav)}</nav>
<nav class="languages">{" ".join(others)}</nav>
</header>
<main>
{body}
</main>
</body>
</html>
"""


def check_links(lang, pages, errors):
    """Every link of a page reaches a page and, after "#", an id of it."""
    ids = {name: set(ANCHOR.findall(text)) for name, text in pages.items()}
    for name, text in pages.items():
        for _, target in LINK.findall(text):
            if EXTERNAL.match(target):
                continue
            file, _, anchor = target.partition("#")
            if file.startswith("../"):
                continue  # the language links and the stylesheet: checked by the caller
            page = name if file == "" else file[:-5] if file.endswith(".html") else None
            if page not in pages:
                errors.append(f"{lang}/{name}.md: a link to {target}, which is no page of the manual")
            elif anchor and anchor not in ids[page]:
                errors.append(f"{lang}/{name}.md: a link to {target}, but {page}.md has no heading with that id")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, output = sys.argv[1], sys.argv[2]
    languages = sorted(d for d in os.listdir(source) if os.path.isfile(os.path.join(source, d, "index.md")))
    if not languages:
        sys.exit(f"{source}: no language folder with an index.md")
    errors = []
    built = {}
    for lang in languages:
        folder = os.path.join(source, lang)
        texts = {}
        for file in sorted(os.listdir(folder)):
            if file.endswith(".md"):
                with open(os.path.join(folder, file), encoding="utf-8") as f:
                    texts[file[:-3]] = f.read()
        bodies = {name: convert(text) for name, text in texts.items()}
        titles = {name: title_of(text, os.path.join(folder, name + ".md")) for name, text in texts.items()}
        order = page_order(bodies["index"])
        for name in texts:
            if name not in order:
                errors.append(f"{lang}/index.md: no link to {name}.md")
        pages = [(name, titles[name]) for name in order if name in texts]
        built[lang] = {name: render(lang, languages, name, titles[name], titles["index"], bodies[name], pages)
                       for name in texts}
        check_links(lang, built[lang], errors)
    reference = set(built[languages[0]])
    for lang in languages[1:]:
        for name in reference ^ set(built[lang]):
            errors.append(f"{name}.md is in one language folder and not in another ({languages[0]}, {lang})")
    if errors:
        sys.exit("The manual has broken links or pages:\n  " + "\n  ".join(errors))

    os.makedirs(output, exist_ok=True)
    shutil.copyfile(os.path.join(source, "manual.css"), os.path.join(output, "manual.css"))
    for lang, pages in built.items():
        folder = os.path.join(output, lang)
        if os.path.isdir(folder):
            shutil.rmtree(folder)  # no page of an older build stays behind
        os.makedirs(folder)
        for name, text in pages.items():
            with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
                f.write(text)
    for entry in os.listdir(output):
        if os.path.isdir(os.path.join(output, entry)) and entry not in built:
            shutil.rmtree(os.path.join(output, entry))


if __name__ == "__main__":
    main()
