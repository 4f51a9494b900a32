# The report that production-report writes, as a shell user might write it
# in awk: the benchmark's second baseline. Reads the 450 figures from the
# file arguments or standard input; handles well-formed tables only (awk
# stops at a division by zero, and reads a bad figure as 0).
# Usage: awk -f report.awk TABLE
{
    for (i = 1; i <= NF; i++) {
        figure[++count] = $i + 0
    }
}

END {
    years = 15
    states = 30
    if (count < years * states) {
        print "report.awk: the table needs 450 figures" > "/dev/stderr"
        exit 1
    }
    printf "please enter the product of states in each year\n"
    for (y = 1; y <= years; y++) {
        printf "year %d >>> ", y
    }
    for (y = 1; y <= years; y++) {
        for (s = 1; s <= states; s++) {
            printf "%g\t", figure[(y - 1) * states + s]
        }
        printf "\n"
    }

    printf "------ mizane tolid gandom keshvar dar har sal ---\n"
    for (y = 1; y <= years; y++) {
        total = 0.0
        for (s = 1; s <= states; s++) {
            total += figure[(y - 1) * states + s]
        }
        printf "\nproduct of year\t%d  : %g\n", y, total
    }

    printf "\n------ total product of each state ---\n"
    for (s = 1; s <= states; s++) {
        total = 0.0
        for (y = 1; y <= years; y++) {
            total += figure[(y - 1) * states + s]
        }
        state_total[s] = total
        printf "\n\n total product of state\t%d  : %g\n", s, total
    }

    printf "\n------ Annual growth rate of each state ---\n"
    for (s = 1; s <= states; s++) {
        printf "\nAnnual growth rate of  state %d\n", s - 1
        for (k = 1; k <= years - 2; k++) {
            earlier = figure[(k - 1) * states + s]
            later = figure[k * states + s]
            printf "in year-%d= %g\n", k, (later - earlier) / earlier
        }
        printf "\n-------\n"
    }

    best = 1
    weakest = 1
    for (s = 2; s <= states; s++) {
        if (state_total[s] > state_total[best]) best = s
        if (state_total[weakest] > state_total[s]) weakest = s
    }
    printf "\n\nbest state is %d\n\n  weakest state is %d\n", best, weakest
}
