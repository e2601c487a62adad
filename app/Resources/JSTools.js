// Page helpers the in-app browser runs to learn what lies under a long press. Both take the
// point in the page's own coordinates (the web view's, before scrolling).

function MyAppGetHTMLElementsAtPoint(x, y) {
    var tags = ",";
    var e = document.elementFromPoint(x, y);
    while (e) {
        if (e.tagName) {
            tags += e.tagName + ",";
        }
        e = e.parentNode;
    }
    return tags;
}

function MyAppGetLinkSRCAtPoint(x, y) {
    var e = document.elementFromPoint(x, y);
    while (e) {
        if (e.src) {
            return e.src;
        }
        e = e.parentNode;
    }
    return "";
}
