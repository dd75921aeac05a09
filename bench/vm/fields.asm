; Instance variables of 100 instances updated through with.
        push.i -3
        pushenv clear_next
clear:  push.d 0
        pop.v.d self.v
clear_next:
        popenv clear
        push.d 0
        pop.v.d global.total
        push.d 200000
        conv.d.i
        dup.i
        push.i 0
        sle.i.i
        bt done
again:  push.i -3
        pushenv each_next
each:   push.v self.v
        push.d 1
        add.d.v
        pop.v.v self.v
        push.v global.total
        push.v self.v
        add.v.v
        pop.v.v global.total
each_next:
        popenv each
        push.i 1
        sub.i.i
        dup.i
        conv.i.b
        bt again
done:   popz.i
        push.v global.total
        ret.v
