; A numeric loop over locals with mod, div and whole multiplication:
; for (i = 0; i < 30000000; i += 1) s += (i * 7) mod 13 + i div 3;
        push.d 0
        pop.v.d local.s
        push.d 0
        pop.v.d local.i
test:   push.v local.i
        push.d 30000000
        slt.d.v
        bf done
        push.v local.s
        push.v local.i
        push.d 7
        mul.d.v
        push.d 13
        mod.d.v
        push.v local.i
        push.d 3
        rem.d.v
        add.v.v
        add.v.v
        pop.v.v local.s
        push.v local.i
        push.d 1
        add.d.v
        pop.v.v local.i
        b test
done:   push.v local.s
        ret.v
