; Strings built by appending, compared and started again.
        push.s ""
        pop.v.s local.t
        push.d 0
        pop.v.d local.n
        push.d 0
        pop.v.d local.k
        push.d 0
        pop.v.d local.i
test:   push.v local.i
        push.d 10000000
        slt.d.v
        bf done
        push.v local.t
        push.s "ab"
        add.s.v
        pop.v.v local.t
        push.v local.t
        push.s "abababab"
        seq.s.v
        bf counted
        push.v local.n
        push.d 1
        add.d.v
        pop.v.v local.n
counted:
        push.v local.k
        push.d 1
        add.d.v
        pop.v.v local.k
        push.v local.k
        push.d 16
        seq.d.v
        bf next
        push.d 0
        pop.v.d local.k
        push.s ""
        pop.v.s local.t
next:   push.v local.i
        push.d 1
        add.d.v
        pop.v.v local.i
        b test
done:   push.v local.n
        ret.v
