#P newex 10 20 50 #N vpatcher 10 20 300 196617 400;
#P cionnent c