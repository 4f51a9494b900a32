# The figures of the example kept as a workbook (examples/wheat.xlsx), as a
# shell user might take them out of its sheet with unzip and awk, for
# report.awk: the benchmark's peer for a workbook read. Prints the numbers
# of every cell below the first row and right of the first column (the
# labels), one a line, in the sheet's order; knows nothing of styles, dates
# or shared formulas.
# Usage: unzip -p wheat.xlsx xl/worksheets/sheet1.xml | awk -f workbook_figures.awk
BEGIN {
    RS = "<c "
}
NR > 1 && $0 !~ /^[^>]*t="s"/ && match($0, /^r="[A-Z]+[0-9]+"/) {
    reference = substr($0, 4, RLENGTH - 4)
    row = reference
    gsub(/[A-Z]/, "", row)
    if (reference ~ /^A[0-9]/ || row + 0 < 2 || !match($0, /<v>[^<]*<\/v>/)) {
        next
    }
    print substr($0, RSTART + 3, RLENGTH - 7)
}
